#ifndef FOUNDATION_UTILITY_H
#define FOUNDATION_UTILITY_H

// Low-level helpers: heap and small-block memory, byte and C-string helpers with the system's
// own case folding, number and four-character-code text, byte order, rectangles and index sorts.
// Sizes and counts are signed; a count of 0 or below allocates, copies or fills nothing.

#include <stddef.h>

class string;

// What an allocator should do when memory runs out. Callers say which kind of block they ask
// for; the allocators return null either way.
enum MemFullHandling {
  kMemFullDefault = 0,     // string headers, temporary blocks
  kMemFullStringText = 1,  // string text buffers
};

// ---- Memory ----------------------------------------------------------------------------------

char* OSalloc(int size, MemFullHandling handling);
void OSfree(char* p);

// Small-block allocation: requests of 1 to 252 bytes come from per-class free lists carved out of
// 8192-byte chunks, without a block header; the caller hands the requested size back on release.
// Under VQ_SANITIZE every block goes to malloc/free so the sanitizers see each one.
char* OSalloclen(int size, MemFullHandling handling);
void OSfreelen(char* p, int size);

constexpr int kAllocClassCount = 64;       // class = (size + 3) / 4; classes 1..63 are pooled
constexpr int kAllocClassBytes = 4;        // blocks grow in 4-byte steps
constexpr int kAllocChunkSize = 8192;      // one heap request feeds many small blocks
constexpr int kAllocChunksPerSlab = 16;    // chunks per heap request (see SmallBlockHome)

// Allocator state, visible so tests can watch the pool.
extern char* gAlloclentable[kAllocClassCount];
extern char* gAlloclenBuf;
extern int gAlloclenBufLen;
extern int gTotalAllocLen;
extern char* gAlloclenSpareChunk;   // the next chunk of the current slab, not carved yet
extern int gAlloclenSpareChunks;    // how many are left there

// Every copy of the foundation in one process (the host's, ScriptEngine's, each plug-in's) has a
// pool of its own, and each frees what the others made: a string a host built-in returns is
// released by the script's code. Were a block pushed onto the lists of whichever copy frees it,
// the maker would carve new chunks for ever while the other's lists only grew. So a chunk is
// aligned on its size and begins with the home of the copy that carved it, and a block, found by
// masking its address, goes back there; a string storage likewise leaves its maker's count.
struct SmallBlockHome {
  const SmallBlockHome* self;               // a word that only looks like a home is none
  void (*release)(char* block, int size);   // onto that copy's free lists
  long* liveStringStorages;                 // that copy's count (foundation/string.cpp)
};
extern const SmallBlockHome gSmallBlockHome;  // this copy's
extern long gLiveStringStorages;               // the storages this copy made, not yet freed
constexpr int kAllocChunkHeaderSize = static_cast<int>(sizeof(const SmallBlockHome*));
// The home of a block of 1 to 252 bytes from OSalloclen; this copy's under VQ_SANITIZE, where
// blocks are heap blocks that any copy frees alike.
const SmallBlockHome* SmallBlockHomeOf(const void* block);

void initializeMemoryCriticalSection();
void deleteMemoryCriticalSection();
void enterMemoryCriticalSection();
void leaveMemoryCriticalSection();
bool MemoryCriticalSectionInitialized();

// ---- Bytes and NUL-terminated strings ----------------------------------------------------------

void umemzero(void* p, int n);
void umemset(void* p, char c, int n);
void umemcpy(void* dst, const void* src, int n);   // overlapping ranges are allowed
void* umemmove(void* dst, const void* src, int n);
// Position of the first occurrence of the pattern in the hay, or -1.
long umemcmp(const void* hay, const void* pattern, long patternLength, long hayLength);
// The line feeds among the first length bytes; a word at a time, since every compile counts the
// whole text more than once.
long CountLineFeeds(const char* text, long length);

int ustrlen(const char* s);
void ustrcpy(char* dst, const char* src);
char* ustrcat(char** dst, const char* src);          // returns the new NUL
char* OSstrdup(const char* s);                       // freed with OSfree
void pstrcpy(unsigned char* dst, const unsigned char* src);

int utoupper(unsigned char c);
// -1, 0 or 1; case-insensitive through upperMap; bytes compare unsigned. A null pointer sorts
// before any text. The (pointer, length) forms never read past the lengths; a prefix is smaller.
int ustrcmpi(const char* a, const char* b);
int ustrcmpi(const char* a, int lengthA, const char* b, int lengthB);
int ustrcmp(const char* a, const char* b);
int ustrcmp(const char* a, int lengthA, const char* b, int lengthB);

// Writes each byte of src followed by a zero byte (16-bit units); no terminator.
void ANSICharToWideChar(char* src, char** dst);
int uwstrlen(wchar_t* s);

// ---- Numbers and codes -------------------------------------------------------------------------

long uatol(const char* s);
long uatol(const char* s, int n);     // digits only while their index is below n
double uatod(const char* s);
string ultoa(long v);
string udtoa(double d, bool scientific);
string ultohexa(unsigned long v);     // always eight upper-case digits
string FourCharCodeToString(unsigned long code);
unsigned long StringToFourCharCode(string s);
string WriteShortAsBits(unsigned short v);   // low byte first
string WriteLongAsBits(unsigned long v);     // high byte first
unsigned short ReadShortAsBits(const unsigned char* p);
unsigned long ReadLongAsBits(const unsigned char* p);

constexpr unsigned long kUnknownFourCharCode = 0x3F3F3F3F;  // "????"

// ---- Rectangles --------------------------------------------------------------------------------

namespace VQ {
struct Rect {
  short top, left, bottom, right;
};
}  // namespace VQ

bool InRect(const VQ::Rect& a, const VQ::Rect& b);
bool SmallerRect(const VQ::Rect& a, const VQ::Rect& b);

// ---- Sorting: the routines see only indexes, the callbacks compare and exchange ---------------

enum sortDirection {
  kSortNone = 0,
  kSortAscending = 1,
  kSortDescending = 2,
};

void sorter(int count, unsigned char (*lessThan)(long i, long j), void (*swap)(long i, long j));
void sub_sorter(int first, int last, unsigned char (*lessThan)(long i, long j),
                void (*swap)(long i, long j));
int partition(int first, int last, int (*compare)(int i, int j), void (*swap)(int i, int j));
void orderSorter(int first, int end, int (*compare)(int i, int j, sortDirection),
                 void (*swap)(int i, int j, sortDirection), sortDirection direction);

// Takes a length-prefixed message; there is nowhere to show it inside the host.
void ErrorDialog(unsigned char* message);

#endif
