#ifndef FOUNDATION_STRING_H
#define FOUNDATION_STRING_H

// The text type of the whole engine. A string is one pointer to a shared, reference-counted
// stringStorage; null is the empty string. The same storage record is a script's String value at
// run time: compiled code, the runtime and the linker hold stringStorage pointers directly, so the
// layout below is fixed.

#include <stddef.h>
#include <stdint.h>

#include "foundation/TextEncodingUtil.h"

// The host executable's encoder, bound at load: writes the UTF-8 bytes of a code point into a
// buffer of at least kUTF8EncodeBufferSize bytes and returns their count.
extern "C" int UTF8Encode(unsigned long codePoint, char* buffer);
constexpr int kUTF8EncodeBufferSize = 16;

// The longest text: a longer one could not have its storage's buffer size (length + 3 at most)
// held in an int. Whatever makes text (a join, a conversion, a built-in) stops here.
constexpr long kMaxTextLength = 0x7FFFFFFF - 8;

// Everything below binds inside the library that links the foundation. Saying so at the
// declaration lets a caller reach it with a direct call: without it, position-independent IA-32
// code loads the GOT pointer (a call to a PC thunk) before every call through the PLT, which costs
// more than a string lock itself. The two classes say it themselves, since other headers declare
// them first, outside this region.
#define VQ_FOUNDATION_LOCAL __attribute__((visibility("hidden")))
#pragma GCC visibility push(hidden)

// 256 bytes: a-z and the Mac OS Roman lower-case accented letters to their capitals, every other
// byte to itself; applied to the bytes whatever the encoding.
extern const unsigned char upperMap[256];

extern const unsigned char kNullPString[256];   // the length-prefixed empty string
extern const wchar_t kNullWString[1];           // the wide empty string: one 32-bit zero

// Buffer: [length byte (min(length, 255))] [text] [NUL] ([NUL] after text made from wide chars).
// Header and buffer are separate small blocks (OSalloclen); bufferSize is stored because the
// allocator needs it back: length + 2 for a storage made for its text, length + 3 from wide text,
// larger after a conversion.
struct VQ_FOUNDATION_LOCAL stringStorage {
  uint32_t refCount;     // holders; a new storage starts at 1
  char* buffer;
  int32_t bufferSize;    // bytes allocated for buffer
  int32_t length;        // byte length of the text
  uint32_t encoding;     // text-encoding number; kEncodingUnknown when new

  // These need a non-null storage; the static forms below accept null (the empty string).
  void AddReference() { ++refCount; }
  // Frees buffer and header when the last holder lets go. Inline: compiled scripts unlock a
  // String at every assignment and call, and the count seldom reaches 0 there.
  void RemoveReference() {
    if (--refCount == 0) Free();
  }
  long Length() const { return length; }
  char* CString() const { return buffer + 1; }
  unsigned char* PString() const { return reinterpret_cast<unsigned char*>(buffer); }

  static void Release(stringStorage* s) {
    if (s) s->RemoveReference();
  }
  static long LengthOf(const stringStorage* s) { return s ? s->length : 0; }
  static unsigned long EncodingOf(const stringStorage* s) { return s ? s->encoding : kEncodingASCII; }
  static char* CStringOf(const stringStorage* s);
  static unsigned char* PStringOf(const stringStorage* s);
  // Storages this copy of the code made and that are not yet freed, whichever copy's code freed
  // them (the host and each plug-in have a copy and free each other's strings). Under VQ_SANITIZE,
  // where blocks carry no home, only the sum over all copies says what is alive.
  static long LiveCount();

 private:
  void Free();   // out of line, so the inline unlock stays a decrement and a test
};

static_assert(sizeof(stringStorage) == 5 * 4, "stringStorage is five 32-bit words");
static_assert(offsetof(stringStorage, refCount) == 0, "reference count first");
static_assert(offsetof(stringStorage, buffer) == 4, "buffer second");
static_assert(offsetof(stringStorage, bufferSize) == 8, "buffer size third");
static_assert(offsetof(stringStorage, length) == 12, "length fourth");
static_assert(offsetof(stringStorage, encoding) == 16, "encoding fifth");

class VQ_FOUNDATION_LOCAL string {
 public:
  string() : mStorage(nullptr) {}
  string(const char* p);                 // bytes up to the NUL, labelled ASCII; empty when refused
  string(char c);                        // one byte, labelled ASCII whatever its value
  string(const string& other) : mStorage(other.mStorage) {
    if (mStorage) mStorage->AddReference();
  }
  string(stringStorage* s) : mStorage(s) {   // a run-time String value becomes a string
    if (mStorage) mStorage->AddReference();
  }
  ~string() { stringStorage::Release(mStorage); }

  string& operator=(const string& other);

  // Takes s over without adding a reference: the caller hands its reference over.
  void AdoptReference(stringStorage* s);
  // The storage with one reference added, for another owner; null for the empty string.
  stringStorage* ExtractStringStorage() const;
  // The storage without a reference: borrowed, null for the empty string.
  stringStorage* Storage() const { return mStorage; }

  // Building a storage: each first lets go of the current one. A length below 1 gives the empty
  // string, as does a failed allocation.
  void AllocateBuffer(int n);                    // text bytes and the NUL zeroed, encoding unknown
  void ConstructFromBuffer(const char* p, int n);   // null p leaves the bytes for the caller
  void ConstructFromBuffer(stringStorage* s);
  void ConstructFromWString(const wchar_t* w, int n);   // low 16 bits of each, labelled UTF-16

  long Length() const { return mStorage ? mStorage->length : 0; }
  // The byte at a zero-based index; index Length() reads the NUL. Unchecked.
  const char& operator[](int i) const { return At(i); }
  const char& operator[](long i) const { return At(i); }
  const char& operator[](unsigned int i) const { return At(static_cast<long>(i)); }
  const char& operator[](unsigned long i) const { return At(static_cast<long>(i)); }

  char* CString() const;                     // "" for the empty string
  operator char*() const { return CString(); }
  unsigned char* PString() const;            // kNullPString for the empty string
  operator unsigned char*() const { return PString(); }
  operator wchar_t*() const;                 // byte 1 whatever the encoding
  wchar_t* WString() const;                  // byte 1 only for UTF-16 text

  unsigned long Encoding() const { return stringStorage::EncodingOf(mStorage); }
  // Relabels the storage in place: every holder sees it. No effect on the empty string.
  void SetEncoding(unsigned long encoding);

  // A writable byte; a shared storage is first copied so the other holders keep their text.
  char* MutableChar(int i);

  string GetUTF8String() const { return *this; }
  string GetUTF16String() const { return *this; }
  bool ContainsOnlyASCII() const;

  string& operator+=(const string& b);
  string& operator+=(const char* p);
  // *this += b; false when the heap refused the joined text, which then stays as it was.
  [[nodiscard]] bool Append(const string& b);

  // -1, 0 or 1. Compare ignores case through upperMap after bringing both sides to one encoding;
  // CompareWithCase compares bytes exactly.
  int Compare(const string& b) const;
  int CompareWithCase(const string& b) const;
  int CompareWithCase(const char* p) const;

 private:
  const char& At(long i) const;

  stringStorage* mStorage;
};

static_assert(sizeof(string) == 4, "a string is one 32-bit pointer");

// A new storage holding the la bytes at a followed by the lb bytes at b, labelled encoding, with
// one reference for the caller; null when la + lb is below 1 or memory runs out. The one road by
// which concatenations build their result: the text is written once, straight into its buffer.
stringStorage* NewJoinedStorage(const char* a, long la, const char* b, long lb,
                                unsigned long encoding);

string operator+(const string& a, const string& b);
string operator+(const string& s, char c);
// string(p) into out; false when the heap refused the text, out then unchanged.
[[nodiscard]] bool TextFrom(const char* p, string& out);
// a then b into out, as a + b; false when the heap refused the joined text, out then unchanged.
// operator+ cannot say so: its refused result is the empty string.
[[nodiscard]] bool JoinText(const string& a, const string& b, string& out);

// Script comparison: string::Compare folds every byte through upperMap, which in UTF-8 text folds
// the bytes of different letters alike ("Ê" = "À"). When either side is UTF-8 both are compared as
// UTF-8 with only ASCII letters folded; other text compares as Compare does.
int CompareScriptText(const string& a, const string& b);
// The same of two storages (null is the empty string), for the run time, which holds storages: no
// handle is made unless one side must be converted.
int CompareScriptText(stringStorage* a, stringStorage* b);

// Compare(b) == 0, answered from the lengths alone when no conversion comes first: the folded
// byte-by-byte comparison never finds texts of two lengths equal.
bool EqualText(const string& a, const string& b);
inline bool operator==(const string& a, const string& b) { return EqualText(a, b); }
inline bool operator!=(const string& a, const string& b) { return !EqualText(a, b); }
inline bool operator<(const string& a, const string& b) { return a.Compare(b) < 0; }
inline bool operator<=(const string& a, const string& b) { return a.Compare(b) <= 0; }
inline bool operator>(const string& a, const string& b) { return a.Compare(b) > 0; }
inline bool operator>=(const string& a, const string& b) { return a.Compare(b) >= 0; }
// Case-insensitive on the NUL-terminated texts; no encoding step.
bool operator==(const string& a, const char* b);
bool operator!=(const string& a, const char* b);
inline bool operator==(const char* a, const string& b) { return b == a; }
inline bool operator!=(const char* a, const string& b) { return b != a; }

// Substrings: zero-based byte positions; results keep the source's encoding, and a result equal
// to the whole source shares its storage.
string left(string s, int n);
string right(const string& s, int n);
string mid(const string& s, int p);
string mid(const string& s, int p, int n);
string ltrim(string s);   // blanks and tabs
string rtrim(string s);
string trim(string s);

// A one-character string for a code point, in the requested encoding.
string UnicodeChar(unsigned long code, unsigned long encoding);

// Hooks around storage-changing work; the engine runs on one thread, so they lock nothing.
void InitializeStringCriticalSection();
void deleteStringCriticalSection();
void EnterStringCriticalSection();
void LeaveStringCriticalSection();

#pragma GCC visibility pop

#endif
