#include "foundation/string.h"

#include <limits.h>
#include <string.h>

#include "foundation/VectorStuff.h"
#include "foundation/utility.h"

// ---- Upper-case map ----------------------------------------------------------------------------

namespace {

struct CaseFold {
  unsigned char lower, upper;
};

// The Mac OS Roman lower-case letters beyond a-z and their capitals.
constexpr CaseFold kMacRomanCapitals[] = {
    {0x87, 0xE7}, {0x88, 0xCB}, {0x89, 0xE5}, {0x8A, 0x80}, {0x8B, 0xCC}, {0x8C, 0x81},
    {0x8D, 0x82}, {0x8E, 0x83}, {0x8F, 0xE9}, {0x90, 0xE6}, {0x91, 0xE8}, {0x92, 0xEA},
    {0x93, 0xED}, {0x94, 0xEB}, {0x95, 0xEC}, {0x96, 0x84}, {0x97, 0xEE}, {0x98, 0xF1},
    {0x99, 0xEF}, {0x9A, 0x85}, {0x9B, 0xCD}, {0x9C, 0xF2}, {0x9D, 0xF4}, {0x9E, 0xF3},
    {0x9F, 0x86}, {0xBE, 0xAE}, {0xBF, 0xAF}, {0xCF, 0xCE}, {0xD8, 0xD9},
    {0xF5, 0x49},   // dotless i
};

constexpr unsigned char UpperOf(int b) {
  if (b >= 'a' && b <= 'z') return static_cast<unsigned char>(b - ('a' - 'A'));
  for (const CaseFold& f : kMacRomanCapitals) {
    if (f.lower == b) return f.upper;
  }
  return static_cast<unsigned char>(b);
}

}  // namespace

#define VQ_UP4(b) UpperOf(b), UpperOf(b + 1), UpperOf(b + 2), UpperOf(b + 3)
#define VQ_UP16(b) VQ_UP4(b), VQ_UP4(b + 4), VQ_UP4(b + 8), VQ_UP4(b + 12)
#define VQ_UP64(b) VQ_UP16(b), VQ_UP16(b + 16), VQ_UP16(b + 32), VQ_UP16(b + 48)
const unsigned char upperMap[256] = {VQ_UP64(0), VQ_UP64(64), VQ_UP64(128), VQ_UP64(192)};
#undef VQ_UP64
#undef VQ_UP16
#undef VQ_UP4

const unsigned char kNullPString[256] = {0};
const wchar_t kNullWString[1] = {0};

namespace {

char sEmptyText[1] = {0};              // CString of the empty string; never written
unsigned char sEmptyPString[1] = {0};
const char sZeroByteInt = 0;           // operator[] on the empty string
char sScratchByte;                     // MutableChar on the empty string: contents not kept

constexpr int kStorageHeaderSize = sizeof(stringStorage);

// A fresh storage for n bytes of text (n at least 1): count 1, length n, buffer size n + extra,
// length byte set, encoding unknown. Null when memory runs out.
stringStorage* NewStorage(long n, int extra) {
  if (n < 1 || n > kMaxTextLength) return nullptr;
  int size = static_cast<int>(n) + extra;
  char* buffer = OSalloclen(size, kMemFullStringText);
  if (!buffer) return nullptr;
  stringStorage* s =
      reinterpret_cast<stringStorage*>(OSalloclen(kStorageHeaderSize, kMemFullDefault));
  if (!s) {
    OSfreelen(buffer, size);
    return nullptr;
  }
  s->refCount = 1;
  s->buffer = buffer;
  s->bufferSize = size;
  s->length = static_cast<int32_t>(n);
  s->encoding = kEncodingUnknown;
  buffer[0] = static_cast<char>(n > 255 ? 255 : n);
  gLiveStringStorages++;
  return s;
}

// Scripts join short texts: a few bytes are copied here rather than through a library call.
constexpr long kShortCopy = 16;
void CopyText(char* to, const char* from, long n) {
  if (n > kShortCopy) {
    memcpy(to, from, n);
    return;
  }
  for (long i = 0; i < n; i++) to[i] = from[i];
}

// Allocates a storage holding n bytes from p (n at least 1), NUL-terminated.
stringStorage* NewStorageWith(const char* p, long n) {
  stringStorage* s = NewStorage(n, 2);
  if (!s) return nullptr;
  memcpy(s->buffer + 1, p, n);
  s->buffer[n + 1] = 0;
  return s;
}

// A string holding the bytes of a then b, labelled encoding.
string Join(const char* a, long la, const char* b, long lb, unsigned long encoding) {
  string r;
  r.AdoptReference(NewJoinedStorage(a, la, b, lb, encoding));
  return r;
}

// n bytes from position p of s, keeping its encoding (n at least 1, inside the text).
string Slice(const string& s, long p, long n) {
  string r;
  r.ConstructFromBuffer(s.CString() + p, static_cast<int>(n));
  r.SetEncoding(s.Encoding());
  return r;
}

}  // namespace

// ---- stringStorage -----------------------------------------------------------------------------

long gLiveStringStorages = 0;

// Another copy's code may free a storage this one made (see SmallBlockHome): the count that goes
// down is the maker's, reached through the header's home.
__attribute__((noinline)) void stringStorage::Free() {
  EnterStringCriticalSection();
  long* live = SmallBlockHomeOf(this)->liveStringStorages;
  OSfreelen(buffer, bufferSize);
  OSfreelen(reinterpret_cast<char*>(this), kStorageHeaderSize);
  --*live;
  LeaveStringCriticalSection();
}

long stringStorage::LiveCount() { return gLiveStringStorages; }

char* stringStorage::CStringOf(const stringStorage* s) { return s ? s->CString() : sEmptyText; }

unsigned char* stringStorage::PStringOf(const stringStorage* s) {
  return s ? s->PString() : sEmptyPString;
}

stringStorage* NewJoinedStorage(const char* a, long la, const char* b, long lb,
                                unsigned long encoding) {
  if (la < 0 || lb < 0 || la > kMaxTextLength - lb) return nullptr;
  EnterStringCriticalSection();
  stringStorage* s = NewStorage(la + lb, 2);
  if (s) {
    CopyText(s->buffer + 1, a, la);
    CopyText(s->buffer + 1 + la, b, lb);
    s->buffer[la + lb + 1] = 0;
    s->encoding = static_cast<uint32_t>(encoding);
  }
  LeaveStringCriticalSection();
  return s;
}

// ---- string: construction and ownership --------------------------------------------------------

string::string(const char* p) : mStorage(nullptr) {
  if (!p) return;
  size_t n = strlen(p);
  if (n == 0 || n > static_cast<size_t>(kMaxTextLength)) return;
  mStorage = NewStorageWith(p, static_cast<long>(n));
  if (mStorage) mStorage->encoding = kEncodingASCII;
}

string::string(char c) : mStorage(NewStorageWith(&c, 1)) {
  if (mStorage) mStorage->encoding = kEncodingASCII;
}

string& string::operator=(const string& other) {
  if (other.mStorage == mStorage) return *this;
  EnterStringCriticalSection();
  // Take the new reference first: other may live inside what the release frees.
  stringStorage* old = mStorage;
  mStorage = other.mStorage;
  if (mStorage) mStorage->AddReference();
  stringStorage::Release(old);
  LeaveStringCriticalSection();
  return *this;
}

void string::AdoptReference(stringStorage* s) {
  stringStorage* old = mStorage;
  mStorage = s;
  stringStorage::Release(old);
}

stringStorage* string::ExtractStringStorage() const {
  if (mStorage) mStorage->AddReference();
  return mStorage;
}

// Each builder makes the new storage before letting go of the old one: its source may be this
// string's own bytes or storage.

void string::AllocateBuffer(int n) {
  EnterStringCriticalSection();
  stringStorage* s = NewStorage(n, 2);
  if (s) {
    s->buffer[n] = 0;       // the last text byte
    s->buffer[n + 1] = 0;   // the NUL
  }
  AdoptReference(s);
  LeaveStringCriticalSection();
}

void string::ConstructFromBuffer(const char* p, int n) {
  EnterStringCriticalSection();
  stringStorage* s = NewStorage(n, 2);
  if (s) {
    s->buffer[n] = 0;   // as AllocateBuffer leaves it when the caller fills the text
    if (p) memcpy(s->buffer + 1, p, n);
    s->buffer[n + 1] = 0;
  }
  AdoptReference(s);
  LeaveStringCriticalSection();
}

void string::ConstructFromBuffer(stringStorage* source) {
  if (!source) {
    AdoptReference(nullptr);
    return;
  }
  ConstructFromBuffer(source->CString(), source->length);
}

void string::ConstructFromWString(const wchar_t* w, int n) {
  EnterStringCriticalSection();
  // 2n bytes of text, then two NULs so 16-bit text ends in a 16-bit zero.
  stringStorage* s = (n >= 1 && n <= kMaxTextLength / 2) ? NewStorage(2L * n + 1, 2) : nullptr;
  if (s) {
    long length = 2L * n;
    s->length = static_cast<int32_t>(length);
    s->buffer[0] = static_cast<char>(length > 255 ? 255 : length);
    s->encoding = kEncodingUTF16;
    unsigned char* out = reinterpret_cast<unsigned char*>(s->buffer + 1);
    for (int i = 0; i < n; i++) {
      uint32_t unit = static_cast<uint32_t>(w[i]);
      out[2 * i] = static_cast<unsigned char>(unit & 0xFF);
      out[2 * i + 1] = static_cast<unsigned char>((unit >> 8) & 0xFF);
    }
    out[length] = 0;
    out[length + 1] = 0;
  }
  AdoptReference(s);
  LeaveStringCriticalSection();
}

// ---- string: access ----------------------------------------------------------------------------

const char& string::At(long i) const {
  if (!mStorage) return sZeroByteInt;
  return mStorage->buffer[i + 1];
}

char* string::CString() const { return stringStorage::CStringOf(mStorage); }

unsigned char* string::PString() const {
  return mStorage ? mStorage->PString() : const_cast<unsigned char*>(kNullPString);
}

string::operator wchar_t*() const {
  if (!mStorage) return const_cast<wchar_t*>(kNullWString);
  return reinterpret_cast<wchar_t*>(mStorage->buffer + 1);
}

wchar_t* string::WString() const {
  if (!mStorage || mStorage->encoding != kEncodingUTF16) return const_cast<wchar_t*>(kNullWString);
  return reinterpret_cast<wchar_t*>(mStorage->buffer + 1);
}

void string::SetEncoding(unsigned long encoding) {
  if (mStorage) mStorage->encoding = static_cast<uint32_t>(encoding);
}

char* string::MutableChar(int i) {
  if (!mStorage) return &sScratchByte;
  if (mStorage->refCount != 1) {
    // Unshare: the other holders keep the old text.
    stringStorage* copy = mStorage->length > 0 ? NewStorageWith(mStorage->CString(), mStorage->length)
                                               : nullptr;
    if (!copy) return &sScratchByte;
    copy->encoding = mStorage->encoding;
    AdoptReference(copy);
  }
  return mStorage->buffer + 1 + i;
}

bool string::ContainsOnlyASCII() const {
  if (!mStorage) return true;
  if (IsUTF16Encoding(mStorage->encoding)) return false;
  return VectorStuff()->ContainsOnlyLowBytes(reinterpret_cast<const unsigned char*>(CString()),
                                             mStorage->length);
}

// ---- Concatenation -----------------------------------------------------------------------------

string operator+(const string& a, const string& b) {
  if (b.Length() <= 0) return a;
  if (a.Length() <= 0) return b;
  if (a.Encoding() == b.Encoding()) {
    return Join(a.CString(), a.Length(), b.CString(), b.Length(), a.Encoding());
  }
  string ca = a, cb = b;
  unsigned long common = ConvertToSameEncoding(&ca, &cb);
  return Join(ca.CString(), ca.Length(), cb.CString(), cb.Length(), common);
}

bool TextFrom(const char* p, string& out) {
  string text(p);
  if (p && *p && !text.Storage()) return false;
  out = text;
  return true;
}

bool JoinText(const string& a, const string& b, string& out) {
  if (b.Length() <= 0) {
    out = a;
    return true;
  }
  if (a.Length() <= 0) {
    out = b;
    return true;
  }
  string ca = a, cb = b;
  unsigned long common = a.Encoding();
  if (a.Encoding() != b.Encoding()) common = ConvertToSameEncoding(&ca, &cb);
  if (ca.Length() + cb.Length() <= 0) {
    out = string();
    return true;
  }
  stringStorage* joined = NewJoinedStorage(ca.CString(), ca.Length(), cb.CString(), cb.Length(), common);
  if (!joined) return false;
  out.AdoptReference(joined);
  return true;
}

bool string::Append(const string& b) { return JoinText(*this, b, *this); }

string operator+(const string& s, char c) {
  unsigned long encoding = kEncodingUnknown;   // a high byte means nothing without its set
  if (static_cast<unsigned char>(c) < 0x80) {
    encoding = s.Length() > 0 ? CommonEncoding(s.Encoding(), kEncodingASCII, false) : kEncodingASCII;
  }
  return Join(s.CString(), s.Length(), &c, 1, encoding);
}

string& string::operator+=(const string& b) {
  if (b.Length() <= 0) return *this;
  if (Length() <= 0) {
    string copy;
    copy.ConstructFromBuffer(b.CString(), static_cast<int>(b.Length()));
    copy.SetEncoding(b.Encoding());
    return *this = copy;
  }
  if (Encoding() == b.Encoding()) {
    return *this = Join(CString(), Length(), b.CString(), b.Length(), Encoding());
  }
  return *this = *this + b;
}

string& string::operator+=(const char* p) {
  if (!p || !*p) return *this;
  long n = static_cast<long>(strlen(p));
  if (Length() <= 0) return *this = Join("", 0, p, n, kEncodingASCII);
  return *this = Join(CString(), Length(), p, n, Encoding());
}

// ---- Substrings --------------------------------------------------------------------------------

string left(string s, int n) {
  long length = s.Length();
  if (n >= length) return s;
  if (n > 0) return Slice(s, 0, n);
  return string();
}

string right(const string& s, int n) {
  long length = s.Length();
  if (n >= length) return s;
  if (n > 0) return Slice(s, length - n, n);
  return string();
}

string mid(const string& s, int p) {
  long length = s.Length();
  if (p < 0) p = 0;
  if (p >= length) return string();
  if (p == 0) return s;
  return Slice(s, p, length - p);
}

string mid(const string& s, int p, int n) {
  long long start = p, count = n;
  if (start < 0) {
    count += start;
    start = 0;
  }
  long length = s.Length();
  if (start >= length || count <= 0) return string();
  if (start == 0 && count == length) return s;
  long long rest = length - start;
  return Slice(s, static_cast<long>(start), static_cast<long>(count < rest ? count : rest));
}

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

string ltrim(string s) {
  long length = s.Length();
  long i = 0;
  while (i < length && IsBlank(s[i])) i++;
  return i == 0 ? s : mid(s, static_cast<int>(i));
}

string rtrim(string s) {
  long length = s.Length();
  long n = length;
  while (n > 0 && IsBlank(s[n - 1])) n--;
  return n == length ? s : left(s, static_cast<int>(n));
}

string trim(string s) { return ltrim(rtrim(s)); }

// ---- Comparison ----------------------------------------------------------------------------

namespace {

using Bytes = const unsigned char*;

Bytes BytesOf(const string& s) { return reinterpret_cast<Bytes>(s.CString()); }

int Order(long n, long m) { return n == m ? 0 : (n < m ? -1 : 1); }

// The map's capitals of two differing bytes at least one of which lies above ASCII; apart so that
// the loops below, which almost always meet ASCII, never touch static data.
__attribute__((noinline)) int OrderThroughMap(unsigned char c, unsigned char d) {
  unsigned x = upperMap[c], y = upperMap[d];
  return x == y ? 0 : (x > y ? 1 : -1);
}

// ASCII letters are the only bytes below 0x80 that upperMap changes.
inline unsigned AsciiUpper(unsigned c) { return c - 'a' < 26u ? c - ('a' - 'A') : c; }

// The index of the first byte from i on where the two texts differ, or k when none before k
// does; four bytes at a time while they agree.
inline long FirstDifference(Bytes p, Bytes q, long i, long k) {
  for (; i + 4 <= k; i += 4) {
    uint32_t x, y;
    memcpy(&x, p + i, 4);
    memcpy(&y, q + i, 4);
    if (x != y) break;
  }
  while (i < k && p[i] == q[i]) i++;
  return i;
}

// ustrcmpi over (pointer, length) pairs: every byte through upperMap, bytes unsigned, the longer
// text greater after a common prefix. Equal bytes fold alike, so only a differing pair is folded.
int CompareThroughMap(Bytes p, long n, Bytes q, long m) {
  long const k = n < m ? n : m;
  for (long i = FirstDifference(p, q, 0, k); i < k; i = FirstDifference(p, q, i + 1, k)) {
    unsigned c = p[i], d = q[i];
    int order;
    if ((c | d) < 0x80) {
      c = AsciiUpper(c);
      d = AsciiUpper(d);
      order = c == d ? 0 : (c > d ? 1 : -1);
    } else {
      order = OrderThroughMap(static_cast<unsigned char>(c), static_cast<unsigned char>(d));
    }
    if (order != 0) return order;
  }
  return Order(n, m);
}

// UTF-8 order: only ASCII letters ignore case, since the bytes of a letter beyond ASCII fold one
// by one into those of another letter.
int CompareFoldingAscii(Bytes p, long n, Bytes q, long m) {
  long const k = n < m ? n : m;
  for (long i = FirstDifference(p, q, 0, k); i < k; i = FirstDifference(p, q, i + 1, k)) {
    unsigned const c = AsciiUpper(p[i]), d = AsciiUpper(q[i]);
    if (c != d) return c < d ? -1 : 1;
  }
  return Order(n, m);
}

// Both sides in one encoding when they differ and both are known; else the texts as they are.
template <int (*Cmp)(Bytes, long, Bytes, long)>
int CompareStrings(const string& a, const string& b) {
  if (a.Storage() == b.Storage()) return 0;
  unsigned long ea = a.Encoding(), eb = b.Encoding();
  if (ea != eb && ea != kEncodingUnknown && eb != kEncodingUnknown) {
    string ca = a, cb = b;
    ConvertToSameEncoding(&ca, &cb);
    return Cmp(BytesOf(ca), ca.Length(), BytesOf(cb), cb.Length());
  }
  return Cmp(BytesOf(a), a.Length(), BytesOf(b), b.Length());
}

int CompareExactly(Bytes p, long n, Bytes q, long m) {
  return ustrcmp(reinterpret_cast<const char*>(p), static_cast<int>(n),
                 reinterpret_cast<const char*>(q), static_cast<int>(m));
}

// The bytes that ConvertEncoding(s, kEncodingUTF8) would give, without making them when they
// are the text's own: empty text, and text it relabels (ASCII-labelled or only ASCII bytes).
string AsUTF8(const string& s) {
  if (s.Length() <= 0 || s.Encoding() == kEncodingASCII || s.ContainsOnlyASCII()) return s;
  return ConvertEncoding(s, kEncodingUTF8);
}

}  // namespace

int string::Compare(const string& b) const { return CompareStrings<CompareThroughMap>(*this, b); }

int string::CompareWithCase(const string& b) const {
  return CompareStrings<CompareExactly>(*this, b);
}

bool EqualText(const string& a, const string& b) {
  if (a.Storage() == b.Storage()) return true;
  unsigned long const ea = a.Encoding(), eb = b.Encoding();
  bool const converts = ea != eb && ea != kEncodingUnknown && eb != kEncodingUnknown;
  if (!converts) {
    long const n = a.Length();
    return n == b.Length() && CompareThroughMap(BytesOf(a), n, BytesOf(b), n) == 0;
  }
  return a.Compare(b) == 0;
}

int CompareScriptText(stringStorage* a, stringStorage* b) {
  if (a == b) return 0;
  unsigned long const ea = stringStorage::EncodingOf(a), eb = stringStorage::EncodingOf(b);
  // One encoding on both sides (a script's literals and what it builds from them): no conversion.
  if (ea == eb) {
    Bytes const p = reinterpret_cast<Bytes>(stringStorage::CStringOf(a));
    Bytes const q = reinterpret_cast<Bytes>(stringStorage::CStringOf(b));
    long const n = stringStorage::LengthOf(a), m = stringStorage::LengthOf(b);
    return ea == kEncodingUTF8 ? CompareFoldingAscii(p, n, q, m) : CompareThroughMap(p, n, q, m);
  }
  const string sa(a), sb(b);
  if (ea != kEncodingUTF8 && eb != kEncodingUTF8) return sa.Compare(sb);
  string x = ea == kEncodingUTF8 ? sa : AsUTF8(sa);
  string y = eb == kEncodingUTF8 ? sb : AsUTF8(sb);
  return CompareFoldingAscii(BytesOf(x), x.Length(), BytesOf(y), y.Length());
}

int CompareScriptText(const string& a, const string& b) { return CompareScriptText(a.Storage(), b.Storage()); }

int string::CompareWithCase(const char* p) const { return ustrcmp(CString(), p); }

bool operator==(const string& a, const char* b) { return ustrcmpi(a.CString(), b) == 0; }
bool operator!=(const string& a, const char* b) { return ustrcmpi(a.CString(), b) != 0; }

// ---- Characters --------------------------------------------------------------------------------

string UnicodeChar(unsigned long code, unsigned long encoding) {
  string r;
  if (encoding == kEncodingUTF16) {
    wchar_t unit = static_cast<wchar_t>(code & 0xFFFF);
    r.ConstructFromWString(&unit, 1);
    return r;
  }
  char bytes[kUTF8EncodeBufferSize];
  int n = UTF8Encode(code, bytes);
  if (n > kUTF8EncodeBufferSize) n = kUTF8EncodeBufferSize;   // never trust a count past the buffer
  r.ConstructFromBuffer(bytes, n);
  r.SetEncoding(kEncodingUTF8);
  if (encoding == kEncodingUTF8) return r;
  return ConvertEncoding(r, encoding);
}

// ---- Critical-section hooks --------------------------------------------------------------------

void InitializeStringCriticalSection() {}
void deleteStringCriticalSection() {}
void EnterStringCriticalSection() {}
void LeaveStringCriticalSection() {}
