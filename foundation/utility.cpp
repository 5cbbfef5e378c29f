#include "foundation/utility.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include "foundation/Refusal.h"
#include "foundation/SmallBlock.h"
#include "foundation/string.h"

// ---- Memory ----------------------------------------------------------------------------------

char* gAlloclentable[kAllocClassCount];
char* gAlloclenBuf;
int gAlloclenBufLen;
int gTotalAllocLen;
char* gAlloclenSpareChunk;
int gAlloclenSpareChunks;

static void ReleaseHere(char* block, int size);
const SmallBlockHome gSmallBlockHome = {&gSmallBlockHome, &ReleaseHere, &gLiveStringStorages};

static bool sMemoryCriticalSectionInitialized = false;

// ---- The refusal reserve ------------------------------------------------------------------------

namespace {

// Static, so that no heap request makes it; carved front to back and started over once every
// block is back. Enough for a statement's grammar actions, which end at the next check. It is laid
// out as chunks whose home is the reserve, so a block finds its way back by the home test that
// every release makes anyway, with no test of its own on the pool's path.
constexpr int kRefusalReserveChunks = 32;
constexpr int kRefusalReserveSize = kRefusalReserveChunks * kAllocChunkSize;
constexpr int kRefusalReserveHeader = 8;   // the home word, and the blocks kept 8-aligned
alignas(kAllocChunkSize) char sRefusalReserve[kRefusalReserveSize];
int sRefusalReserveUsed = 0;
long sRefusalReserveLive = 0;

void ReleaseToReserve(char*, int) {
  if (--sRefusalReserveLive == 0) sRefusalReserveUsed = 0;
}

const SmallBlockHome sRefusalReserveHome = {&sRefusalReserveHome, &ReleaseToReserve, &gLiveStringStorages};

#ifdef VQ_SANITIZE
// Here every other block is a heap block, and no chunk has a home to ask.
inline bool InRefusalReserve(const char* p) {
  return p >= sRefusalReserve && p < sRefusalReserve + kRefusalReserveSize;
}
#endif

}  // namespace

void* SmallBlockFromReserve(size_t size) {
  // Larger blocks are heap blocks, which go back to the heap.
  if (!gRefusalHook || size == 0 || size > static_cast<size_t>(kAllocClassCount - 1) * kAllocClassBytes) {
    return nullptr;
  }
  const int bytes = static_cast<int>((size + 7) & ~static_cast<size_t>(7));
  int at = sRefusalReserveUsed;
  // A block lies within one chunk, after its home word.
  if (at % kAllocChunkSize == 0 || at / kAllocChunkSize != (at + bytes - 1) / kAllocChunkSize) {
    at = (at + kAllocChunkSize - 1) / kAllocChunkSize * kAllocChunkSize + kRefusalReserveHeader;
  }
  if (at + bytes > kRefusalReserveSize) return nullptr;
  if (at % kAllocChunkSize == kRefusalReserveHeader) {
    const SmallBlockHome* home = &sRefusalReserveHome;
    memcpy(sRefusalReserve + at - kRefusalReserveHeader, &home, sizeof home);
  }
  sRefusalReserveUsed = at + bytes;
  ++sRefusalReserveLive;
  return sRefusalReserve + at;
}

// The pools' one road to the heap: the refusal hook hears of every request refused here.
char* OSalloc(int size, MemFullHandling) {
  if (size < 1) return nullptr;
  char* p = static_cast<char*>(malloc(static_cast<size_t>(size)));
  if (!p) NoteRefusal();
  return p;
}

void OSfree(char* p) { free(p); }

namespace {

// Unsigned, so a size near INT_MAX cannot overflow.
inline unsigned SizeClass(int size) {
  return (static_cast<unsigned>(size) + (kAllocClassBytes - 1)) / kAllocClassBytes;
}

inline char* NextFree(char* block) {
  char* next;
  memcpy(&next, block, sizeof next);
  return next;
}

inline void SetNextFree(char* block, char* next) { memcpy(block, &next, sizeof next); }

#ifndef VQ_SANITIZE
// A chunk aligned on its size, its first word this copy's home; null when the heap refuses. Chunks
// come from the heap a slab at a time: aligning one block costs up to a chunk of slack, which a
// slab of many shares (and the heap maps a slab this large directly, slack untouched).
char* NewChunk() {
  if (gAlloclenSpareChunks == 0) {
    char* slab = OSalloc((kAllocChunksPerSlab + 1) * kAllocChunkSize, kMemFullDefault);
    if (!slab) return nullptr;
    uintptr_t first = (reinterpret_cast<uintptr_t>(slab) + kAllocChunkSize - 1) &
                      ~static_cast<uintptr_t>(kAllocChunkSize - 1);
    gAlloclenSpareChunk = reinterpret_cast<char*>(first);
    gAlloclenSpareChunks = kAllocChunksPerSlab;
  }
  char* chunk = gAlloclenSpareChunk;
  gAlloclenSpareChunk += kAllocChunkSize;
  gAlloclenSpareChunks--;
  const SmallBlockHome* home = &gSmallBlockHome;
  memcpy(chunk, &home, sizeof home);
  return chunk;
}
#endif

}  // namespace

const SmallBlockHome* SmallBlockHomeOf(const void* block) {
#ifdef VQ_SANITIZE
  (void)block;
  return &gSmallBlockHome;
#else
  uintptr_t chunk = reinterpret_cast<uintptr_t>(block) & ~static_cast<uintptr_t>(kAllocChunkSize - 1);
  const SmallBlockHome* home;
  memcpy(&home, reinterpret_cast<const void*>(chunk), sizeof home);
  return home && home->self == home ? home : &gSmallBlockHome;
#endif
}

char* OSalloclen(int size, MemFullHandling handling) {
  if (size < 1) return nullptr;
  unsigned cls = SizeClass(size);
  if (cls >= static_cast<unsigned>(kAllocClassCount)) return OSalloc(size, handling);
#ifdef VQ_SANITIZE
  // Every block its own heap block, so the sanitizers see each use and each leak.
  char* block = OSalloc(size, handling);
  if (block) gTotalAllocLen += size;
  return block;
#else
  enterMemoryCriticalSection();
  char* block = gAlloclentable[cls];
  if (block) {
    gAlloclentable[cls] = NextFree(block);
  } else {
    int bytes = static_cast<int>(cls) * kAllocClassBytes;
    if (bytes > gAlloclenBufLen) {
      // The rest of the old chunk is abandoned; a refused chunk leaves the carving state alone.
      char* chunk = NewChunk();
      if (!chunk) {
        leaveMemoryCriticalSection();
        return nullptr;
      }
      gAlloclenBuf = chunk + kAllocChunkHeaderSize;
      gAlloclenBufLen = kAllocChunkSize - kAllocChunkHeaderSize;
    }
    block = gAlloclenBuf;
    gAlloclenBuf += bytes;
    gAlloclenBufLen -= bytes;
  }
  gTotalAllocLen += size;
  leaveMemoryCriticalSection();
  return block;
#endif
}

void OSfreelen(char* p, int size) {
  if (!p) return;
  if (size < 1) return;   // no block is ever handed out for such a size
  if (SizeClass(size) >= static_cast<unsigned>(kAllocClassCount)) {
    OSfree(p);
    return;
  }
#ifdef VQ_SANITIZE
  if (InRefusalReserve(p)) {
    ReleaseToReserve(p, size);
    return;
  }
  gTotalAllocLen -= size;
  OSfree(p);
#else
  const SmallBlockHome* home = SmallBlockHomeOf(p);
  if (home != &gSmallBlockHome) {
    home->release(p, size);
    return;
  }
  ReleaseHere(p, size);
#endif
}

static void ReleaseHere(char* p, int size) {
  enterMemoryCriticalSection();
  gTotalAllocLen -= size;
  unsigned cls = SizeClass(size);
  SetNextFree(p, gAlloclentable[cls]);
  gAlloclentable[cls] = p;
  leaveMemoryCriticalSection();
}

// The small-block base's allocation (foundation/SmallBlock.h), here beside the pool so that the
// pool's code is inlined into it.
void* SmallBlockAllocate(size_t size) { return OSalloclen(static_cast<int>(size), kMemFullDefault); }

void* SmallBlockAllocateOrAbort(size_t size) {
  void* p = SmallBlockAllocate(size);
  if (!p) abort();
  return p;
}

void SmallBlockRelease(void* p, size_t size) { OSfreelen(static_cast<char*>(p), static_cast<int>(size)); }

void initializeMemoryCriticalSection() { sMemoryCriticalSectionInitialized = true; }
void deleteMemoryCriticalSection() { sMemoryCriticalSectionInitialized = false; }
void enterMemoryCriticalSection() {
  if (!sMemoryCriticalSectionInitialized) initializeMemoryCriticalSection();
}
void leaveMemoryCriticalSection() {}
bool MemoryCriticalSectionInitialized() { return sMemoryCriticalSectionInitialized; }

// ---- Bytes and NUL-terminated strings ----------------------------------------------------------

void umemzero(void* p, int n) {
  if (n > 0) memset(p, 0, static_cast<size_t>(n));
}

void umemset(void* p, char c, int n) {
  if (n > 0) memset(p, static_cast<unsigned char>(c), static_cast<size_t>(n));
}

void umemcpy(void* dst, const void* src, int n) {
  if (n > 0) memmove(dst, src, static_cast<size_t>(n));
}

void* umemmove(void* dst, const void* src, int n) {
  if (n <= 0) return dst;
  char* temp = OSalloclen(n, kMemFullDefault);
  if (!temp) {
    // No temporary block: a direct overlap-safe move gives the same bytes.
    memmove(dst, src, static_cast<size_t>(n));
    return dst;
  }
  memcpy(temp, src, static_cast<size_t>(n));
  memcpy(dst, temp, static_cast<size_t>(n));
  OSfreelen(temp, n);
  return dst;
}

long CountLineFeeds(const char* text, long length) {
  constexpr uint32_t kOnes = 0x01010101u, kHighs = 0x80808080u, kFeeds = 0x0A0A0A0Au;
  long count = 0, i = 0;
  for (; i + 4 <= length; i += 4) {
    uint32_t word;
    memcpy(&word, text + i, sizeof word);
    const uint32_t x = word ^ kFeeds;   // a zero byte where a line feed was
    // The high bit of each byte that was zero, exactly (no borrow runs between the bytes).
    const uint32_t zeros = ~(((x & ~kHighs) + ~kHighs) | x) & kHighs;
    count += static_cast<long>(((zeros >> 7) * kOnes) >> 24);
  }
  for (; i < length; i++) count += text[i] == '\n';
  return count;
}

long umemcmp(const void* hay, const void* pattern, long patternLength, long hayLength) {
  const unsigned char* h = static_cast<const unsigned char*>(hay);
  const unsigned char* p = static_cast<const unsigned char*>(pattern);
  if (patternLength < 0 || hayLength < 0 || patternLength > hayLength) return -1;
  if (patternLength == 0) return 0;
  long lastStart = hayLength - patternLength;
  for (long i = 0; i <= lastStart; i++) {
    if (h[i] == p[0] && memcmp(h + i, p, static_cast<size_t>(patternLength)) == 0) return i;
  }
  return -1;
}

int ustrlen(const char* s) { return static_cast<int>(strlen(s)); }

void ustrcpy(char* dst, const char* src) { strcpy(dst, src); }

char* ustrcat(char** dst, const char* src) {
  char* end = *dst + strlen(*dst);
  size_t n = strlen(src);
  memcpy(end, src, n + 1);
  return end + n;
}

char* OSstrdup(const char* s) {
  int n = ustrlen(s) + 1;
  char* copy = OSalloc(n, kMemFullDefault);
  if (copy) memcpy(copy, s, static_cast<size_t>(n));
  return copy;
}

void pstrcpy(unsigned char* dst, const unsigned char* src) { memmove(dst, src, src[0] + 1u); }

int utoupper(unsigned char c) { return upperMap[c]; }

namespace {

inline int Sign(int d) { return d > 0 ? 1 : (d < 0 ? -1 : 0); }

template <bool kFold>
inline unsigned Fold(unsigned char c) {
  return kFold ? upperMap[c] : c;
}

template <bool kFold>
int CompareTerminated(const char* a, const char* b) {
  if (!a || !b) return a ? 1 : (b ? -1 : 0);
  const unsigned char* pa = reinterpret_cast<const unsigned char*>(a);
  const unsigned char* pb = reinterpret_cast<const unsigned char*>(b);
  for (;; pa++, pb++) {
    unsigned ca = Fold<kFold>(*pa), cb = Fold<kFold>(*pb);
    if (ca != cb) return ca > cb ? 1 : -1;
    if (*pa == 0) return 0;   // both at their NUL (only NUL folds to NUL)
  }
}

template <bool kFold>
int CompareCounted(const char* a, int lengthA, const char* b, int lengthB) {
  if (lengthA < 0) lengthA = 0;
  if (lengthB < 0) lengthB = 0;
  const unsigned char* pa = reinterpret_cast<const unsigned char*>(a);
  const unsigned char* pb = reinterpret_cast<const unsigned char*>(b);
  int n = lengthA < lengthB ? lengthA : lengthB;
  for (int i = 0; i < n; i++) {
    unsigned ca = Fold<kFold>(pa[i]), cb = Fold<kFold>(pb[i]);
    if (ca != cb) return ca > cb ? 1 : -1;
  }
  return Sign(lengthA - lengthB);
}

}  // namespace

int ustrcmpi(const char* a, const char* b) { return CompareTerminated<true>(a, b); }
int ustrcmpi(const char* a, int lengthA, const char* b, int lengthB) {
  return CompareCounted<true>(a, lengthA, b, lengthB);
}
int ustrcmp(const char* a, const char* b) { return CompareTerminated<false>(a, b); }
int ustrcmp(const char* a, int lengthA, const char* b, int lengthB) {
  return CompareCounted<false>(a, lengthA, b, lengthB);
}

void ANSICharToWideChar(char* src, char** dst) {
  char* out = *dst;
  for (const char* p = src; *p; p++) {
    *out++ = *p;
    *out++ = 0;
  }
}

int uwstrlen(wchar_t* s) {
  // Stops at the first zero wherever it stands: stepping over odd indexes would read past the
  // terminator of text whose zero falls on one.
  int n = 0;
  while (s[n] != 0) n++;
  return n;
}

// ---- Numbers and codes -------------------------------------------------------------------------

namespace {

// Digits accumulate unsigned: no overflow test, and wrap-around is defined.
long ParseDecimal(const char* s, bool limited, int limit) {
  int i = 0;
  while (s[i] == ' ') i++;
  bool negative = false;
  if (s[i] == '-' || s[i] == '+') {
    negative = s[i] == '-';
    i++;
  }
  unsigned long v = 0;
  while ((!limited || i < limit) && s[i] >= '0' && s[i] <= '9') {
    v = v * 10u + static_cast<unsigned long>(s[i] - '0');
    i++;
  }
  if (negative) v = 0u - v;
  return static_cast<long>(v);
}

string AsciiText(const char* text, int n) {
  string r;
  r.ConstructFromBuffer(text, n);
  r.SetEncoding(kEncodingASCII);
  return r;
}

}  // namespace

long uatol(const char* s) { return ParseDecimal(s, false, 0); }
long uatol(const char* s, int n) { return ParseDecimal(s, true, n); }
double uatod(const char* s) { return atof(s); }

string ultoa(long v) {
  char text[24];
  int n = snprintf(text, sizeof text, "%ld", v);
  return AsciiText(text, n);
}

string udtoa(double d, bool scientific) {
  if (d == 0) d = 0;   // negative zero prints as positive zero
  char text[64];
  int n = snprintf(text, sizeof text, scientific ? "%e" : "%g", d);
  if (n >= static_cast<int>(sizeof text)) n = sizeof text - 1;
  return AsciiText(text, n);
}

string ultohexa(unsigned long v) {
  char text[16];
  int n = snprintf(text, sizeof text, "%08lX", v);
  return AsciiText(text, n);
}

string FourCharCodeToString(unsigned long code) {
  uint32_t word = static_cast<uint32_t>(code);
  char bytes[4];
  memcpy(bytes, &word, 4);
  string r;
  r.ConstructFromBuffer(bytes, 4);
  r.SetEncoding(kEncodingMacRoman);
  return r;
}

unsigned long StringToFourCharCode(string s) {
  string mac = ConvertEncoding(s, kEncodingMacRoman);
  if (mac.Length() != 4) return kUnknownFourCharCode;
  uint32_t word;
  memcpy(&word, mac.CString(), 4);
  return word;
}

string WriteShortAsBits(unsigned short v) {
  char bytes[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
  return AsciiText(bytes, 2);
}

string WriteLongAsBits(unsigned long v) {
  char bytes[4] = {static_cast<char>((v >> 24) & 0xFF), static_cast<char>((v >> 16) & 0xFF),
                   static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
  return AsciiText(bytes, 4);
}

unsigned short ReadShortAsBits(const unsigned char* p) {
  return static_cast<unsigned short>(p[0] + p[1] * 256u);
}

unsigned long ReadLongAsBits(const unsigned char* p) {
  return (static_cast<unsigned long>(p[0]) << 24) | (static_cast<unsigned long>(p[1]) << 16) |
         (static_cast<unsigned long>(p[2]) << 8) | p[3];
}

// ---- Rectangles --------------------------------------------------------------------------------

bool InRect(const VQ::Rect& a, const VQ::Rect& b) {
  return a.left >= b.left && a.right <= b.right && a.top >= b.top && a.bottom <= b.bottom;
}

bool SmallerRect(const VQ::Rect& a, const VQ::Rect& b) {
  return (a.right - a.left) < (b.right - b.left) && (a.bottom - a.top) < (b.bottom - b.top);
}

// ---- Sorting -----------------------------------------------------------------------------------

namespace {

// Pending ranges of the non-recursive sorts, on the heap so depth costs no stack.
struct RangeNode {
  RangeNode* next;
  int first, last;
};

bool PushRange(RangeNode** stack, int first, int last) {
  RangeNode* node = new (std::nothrow) RangeNode{*stack, first, last};
  if (!node) return false;
  *stack = node;
  return true;
}

bool PopRange(RangeNode** stack, int* first, int* last) {
  RangeNode* node = *stack;
  if (!node) return false;
  *stack = node->next;
  *first = node->first;
  *last = node->last;
  delete node;
  return true;
}

// Ranges this small are finished by selection instead of partitioning.
constexpr int kSelectionSortMax = 5;

void SelectionSort(int first, int last, unsigned char (*lessThan)(long, long),
                   void (*swap)(long, long)) {
  while (last >= first + 1) {
    int m = first;
    for (int j = first + 1; j <= last; j++) {
      if (lessThan(m, j)) m = j;
    }
    swap(m, last);
    last--;
  }
}

}  // namespace

void sorter(int count, unsigned char (*lessThan)(long i, long j), void (*swap)(long i, long j)) {
  sub_sorter(0, count - 1, lessThan, swap);
}

void sub_sorter(int first, int last, unsigned char (*lessThan)(long i, long j),
                void (*swap)(long i, long j)) {
  RangeNode* stack = nullptr;
  for (;;) {
    while (last - first > kSelectionSortMax - 1) {
      swap(first, first + (last - first) / 2);   // the middle element becomes the pivot
      int store = first + 1;
      for (int i = first + 1; i <= last; i++) {
        if (lessThan(i, first)) {
          if (i > store) swap(i, store);
          store++;
        }
      }
      if (store - 1 != first) swap(first, store - 1);
      if (!PushRange(&stack, store, last)) {
        // No room to remember the upper part: finish it here, slowly but correctly.
        SelectionSort(store, last, lessThan, swap);
      }
      last = store - 2;
    }
    SelectionSort(first, last, lessThan, swap);
    if (!PopRange(&stack, &first, &last)) break;
  }
}

int partition(int first, int last, int (*compare)(int i, int j), void (*swap)(int i, int j)) {
  int p = first + (last - first) / 2;
  int i = first - 1, j = last + 1;
  for (;;) {
    do j--; while (j != p && compare(j, p) >= 0);
    do i++; while (i != p && compare(i, p) <= 0);
    if (i >= j) break;
    swap(i, j);
    if (p == i) {
      p = j;
      j++;   // the next downward step looks at the pivot again
    } else if (p == j) {
      p = i;
      i--;
    }
  }
  return p == last ? p - 1 : p;
}

void orderSorter(int first, int end, int (*compare)(int i, int j, sortDirection),
                 void (*swap)(int i, int j, sortDirection), sortDirection direction) {
  if (direction == kSortNone) return;
  RangeNode* stack = nullptr;
  int lo = first, hi = end;
  for (;;) {
    while (lo < hi) {
      int m = lo + (hi - lo) / 2;
      int i = lo, j = m + 1;
      for (;;) {
        while (i < m && compare(i, m, direction) <= 0) i++;
        while (j < hi && compare(j, m, direction) >= 0) j++;
        if (i < m && j < hi) {
          swap(i, j, direction);
          i++;
          j++;
        } else if (i < m) {
          // Element i belongs right of the pivot: rotate it to the end.
          for (int k = i; k < hi - 1; k++) swap(k, k + 1, direction);
          m--;
        } else if (j < hi) {
          // Element j belongs left of the pivot: rotate it down to the pivot's place.
          for (int k = j; k > m; k--) swap(k, k - 1, direction);
          j++;
          m++;
        } else {
          break;
        }
      }
      if (m + 1 < hi && !PushRange(&stack, m + 1, hi)) {
        orderSorter(m + 1, hi, compare, swap, direction);   // no room to defer it: sort it now
      }
      hi = m;
    }
    if (!PopRange(&stack, &lo, &hi)) break;
  }
}

void ErrorDialog(unsigned char*) {}
