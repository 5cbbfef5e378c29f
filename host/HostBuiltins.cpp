// The host's built-in functions. Compiled scripts call these directly, so each keeps the plain
// frame and never throws: a request outside the text (a position past the end, a negative count)
// gives the empty string, 0 or the text unchanged, as BASIC programs expect. A result that cannot
// be made (past the longest text, or memory refused) is no empty string: it raises
// OutOfMemoryException through the engine.
#include "host/HostBuiltins.h"

#include <limits.h>
#include <string.h>
#include <time.h>

#include <new>

#include "host/Host.h"
#include "runtime/FormatNumber.h"
#include "runtime/MathRuntime.h"
#include "runtime/RuntimeArrayFoundation.h"
#include "runtime/commonColorFunctions.h"
#include "runtime/variantdata.h"

namespace vqhost {
namespace {

// Str and CStr: fixed text for everyday magnitudes, an exponent outside, seven digits.
constexpr int32_t kStrMode = -1;
constexpr uint32_t kStrDigits = 7;
constexpr int32_t kTicksPerSecond = 60;
constexpr int32_t kStrCompareBinary = 0;  // StrComp mode: bytes exactly; any other mode ignores case

// --- Text in and out

// The argument as UTF-8 bytes. ASCII and unlabelled text are read as they are.
string TextOf(stringStorage* s) {
  if (!s) return string();
  uint32_t e = s->encoding;
  if (e == kEncodingUTF8 || e == kEncodingASCII || e == kEncodingUnknown) return string(s);
  return ConvertEncoding(string(s), kEncodingUTF8);
}

constexpr MadeText kLostText = {nullptr, true};

// A new result with one reference for the caller, labelled UTF-8; nil for the empty text, lost
// when it cannot be made.
MadeText Result(const char* bytes, long length) {
  if (length <= 0) return {};
  string s;
  s.ConstructFromBuffer(bytes, static_cast<int>(length));
  if (s.Length() == 0) return kLostText;
  s.SetEncoding(kEncodingUTF8);
  return {s.ExtractStringStorage(), false};
}

MadeText Result(const string& s) { return Result(s.CString(), s.Length()); }

// A growing byte buffer; after a failed allocation it is lost and refuses the rest.
class Bytes {
 public:
  ~Bytes() { delete[] mData; }
  void Append(const char* p, long n) {
    if (n <= 0 || !Reserve(n)) return;
    memcpy(mData + mSize, p, static_cast<size_t>(n));
    mSize += n;
  }
  // Room for n bytes in all; false, and the buffer lost, when they cannot be had.
  bool Expect(int64_t n) {
    if (n > kMaxTextLength) return Lost();
    return n <= mSize || Reserve(static_cast<long>(n) - mSize, true);
  }
  // The bytes as a result, lost with any piece that could not be had.
  MadeText Result() const { return mLost ? kLostText : vqhost::Result(mData, mSize); }

 private:
  bool Reserve(long more, bool exact = false) {
    if (more <= mCapacity - mSize) return true;
    if (mLost || more > kMaxTextLength - mSize) return Lost();
    long n = mSize + more;
    // Doubling stops below the overflow of a long; the last step takes the limit itself.
    long capacity = exact ? n : mCapacity ? mCapacity : 32;
    while (capacity < n) capacity = capacity > kMaxTextLength / 2 ? kMaxTextLength : capacity * 2;
    char* data = new (std::nothrow) char[capacity];
    if (!data) return Lost();
    if (mSize) memcpy(data, mData, static_cast<size_t>(mSize));
    delete[] mData;
    mData = data;
    mCapacity = capacity;
    return true;
  }
  bool Lost() {
    mLost = true;
    return false;
  }
  char* mData = nullptr;
  long mSize = 0;
  long mCapacity = 0;
  bool mLost = false;
};

// --- UTF-8 characters. A byte that starts no valid sequence counts as one character of its own,
// so every text has a character count and no position falls inside a sequence.

struct Char {
  uint32_t code;
  int length;
  bool valid;
};

Char Decode(const char* text, long n, long at) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text) + at;
  long left = n - at;
  unsigned char b = p[0];
  int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (length == 0 || length > left) return {b, 1, false};
  uint32_t code = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
  for (int i = 1; i < length; i++) {
    if ((p[i] & 0xC0) != 0x80) return {b, 1, false};
    code = (code << 6) | (p[i] & 0x3F);
  }
  return {code, length, true};
}

long CharCount(const char* text, long n) {
  long count = 0;
  for (long at = 0; at < n; at += Decode(text, n, at).length) count++;
  return count;
}

// The byte offset of a zero-based character index; n when the text is shorter.
long ByteOfChar(const char* text, long n, long index) {
  long at = 0;
  for (; index > 0 && at < n; index--) at += Decode(text, n, at).length;
  return at;
}

// Simple case pairs of Latin-1, Greek and Cyrillic besides ASCII; every other character is its
// own upper and lower case.
uint32_t LowerOf(uint32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

uint32_t UpperOf(uint32_t c) {
  if (c >= 'a' && c <= 'z') return c - 0x20;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  if (c == 0x3C2) return 0x3A3;  // final sigma
  if (c >= 0x3B1 && c <= 0x3C9) return c - 0x20;
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  return c;
}

bool IsLetterOrDigit(uint32_t c) { return LowerOf(c) != UpperOf(c) || (c >= '0' && c <= '9'); }

// A byte that starts no valid sequence is copied as it is.
void AppendChar(Bytes& out, const char* at, Char ch, uint32_t code) {
  if (!ch.valid) {
    out.Append(at, 1);
    return;
  }
  char buffer[kUTF8EncodeBufferSize];
  out.Append(buffer, UTF8Encode(code, buffer));
}

// Whether needle matches text at byte at, character by character ignoring case; *end receives
// the byte after the match.
bool MatchesIgnoringCase(const char* text, long n, long at, const char* needle, long m, long* end) {
  long j = 0;
  while (j < m) {
    if (at >= n) return false;
    Char a = Decode(text, n, at), b = Decode(needle, m, j);
    if (a.valid != b.valid) return false;
    if (a.valid ? LowerOf(a.code) != LowerOf(b.code) : a.code != b.code) return false;
    at += a.length;
    j += b.length;
  }
  *end = at;
  return true;
}

// The byte offset of the first match at or after from, -1 for none; *end the byte after it.
long Find(const string& text, const string& needle, long from, bool ignoreCase, long* end) {
  const char* t = text.CString();
  const char* p = needle.CString();
  long n = text.Length(), m = needle.Length();
  if (m == 0) return -1;
  if (!ignoreCase) {
    for (long at = from; at + m <= n; at++) {
      if (memcmp(t + at, p, static_cast<size_t>(m)) == 0) {
        *end = at + m;
        return at;
      }
    }
    return -1;
  }
  for (long at = from; at < n; at += Decode(t, n, at).length)
    if (MatchesIgnoringCase(t, n, at, p, m, end)) return at;
  return -1;
}

long ClampStart(int32_t start) { return start < 1 ? 0 : start - 1; }

int32_t InStrOf(int32_t start, stringStorage* haystack, stringStorage* needle, bool bytes) {
  string h = TextOf(haystack), p = TextOf(needle);
  long n = h.Length();
  long from = bytes ? ClampStart(start) : ByteOfChar(h.CString(), n, ClampStart(start));
  if (from >= n) return 0;
  long end;
  long at = Find(h, p, from, !bytes, &end);
  if (at < 0) return 0;
  return static_cast<int32_t>((bytes ? at : CharCount(h.CString(), at)) + 1);
}

MadeText Slice(const string& s, long from, long to) {
  return from < to ? Result(s.CString() + from, to - from) : MadeText{};
}

MadeText MidOf(stringStorage* text, int32_t start, long count, bool bytes) {
  if (count <= 0) return {};
  string s = TextOf(text);
  const char* p = s.CString();
  long n = s.Length();
  if (bytes) {
    long from = ClampStart(start);
    if (from >= n) return {};
    return Slice(s, from, count >= n - from ? n : from + count);
  }
  long from = ByteOfChar(p, n, ClampStart(start));
  return Slice(s, from, from + ByteOfChar(p + from, n - from, count));
}

MadeText RightOf(stringStorage* text, int32_t count, bool bytes) {
  if (count <= 0) return {};
  string s = TextOf(text);
  long n = s.Length();
  long total = bytes ? n : CharCount(s.CString(), n);
  if (count >= total) return Result(s);
  long skip = total - count;
  return Slice(s, bytes ? skip : ByteOfChar(s.CString(), n, skip), n);
}

MadeText MapCase(stringStorage* text, uint32_t (*map)(uint32_t), bool title) {
  string s = TextOf(text);
  const char* p = s.CString();
  long n = s.Length();
  Bytes out;
  bool inWord = false;
  for (long at = 0; at < n;) {
    Char ch = Decode(p, n, at);
    uint32_t code = ch.code;
    if (ch.valid) {
      if (title) code = inWord ? LowerOf(code) : UpperOf(code);
      else code = map(code);
      inWord = IsLetterOrDigit(ch.code) || ch.code == '\'';
    } else {
      inWord = false;
    }
    AppendChar(out, p + at, ch, code);
    at += ch.length;
  }
  return out.Result();
}

MadeText ReplaceOf(stringStorage* source, stringStorage* old, stringStorage* replacement, bool all,
                   bool bytes) {
  string s = TextOf(source), o = TextOf(old), r = TextOf(replacement);
  if (o.Length() == 0) return Result(s);
  Bytes out;
  long from = 0, end;
  if (r.Length() > o.Length()) {
    // A result that grows is measured first: one past the longest text is refused before a
    // buffer of a gigabyte or two is asked for, and the one that fits is allocated once.
    int64_t length = s.Length();
    for (long at; (at = Find(s, o, from, !bytes, &end)) >= 0 && length <= kMaxTextLength; from = end) {
      length += r.Length() - (end - at);
      if (!all) break;
    }
    if (!out.Expect(length)) return kLostText;
    from = 0;
  }
  for (long at; (at = Find(s, o, from, !bytes, &end)) >= 0;) {
    out.Append(s.CString() + from, at - from);
    out.Append(r.CString(), r.Length());
    from = end;
    if (!all) break;
  }
  out.Append(s.CString() + from, s.Length() - from);
  return out.Result();
}

MadeText Radix(uint32_t value, int bitsPerDigit) {
  static const char kDigits[] = "0123456789ABCDEF";
  char buffer[33];
  int at = sizeof buffer;
  uint32_t mask = (1u << bitsPerDigit) - 1;
  do {
    buffer[--at] = kDigits[value & mask];
    value >>= bitsPerDigit;
  } while (value);
  return Result(buffer + at, sizeof buffer - at);
}

double MonotonicSeconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

// --- Fields: the pieces between delimiters, matched ignoring case as InStr does. An empty
// delimiter leaves the text one field.

// Calls each(field start, field end) for every field; returns the count. The empty text has none.
template <class Each>
long ForEachField(const string& text, const string& delimiter, Each each) {
  long n = text.Length();
  if (n == 0) return 0;
  long count = 0, from = 0, end;
  if (delimiter.Length() > 0) {
    for (long at; (at = Find(text, delimiter, from, true, &end)) >= 0; from = end)
      if (!each(count++, from, at)) return count;
  }
  each(count++, from, n);
  return count;
}

// ScriptEngine's own routines that the built-ins call, bound as plug-ins load: the first loaded
// plug-in that has one serves it, as FindPluginSymbol would answer at the call. Its array maker,
// since an array must carry the engine's method tables; its raise and its array release, since
// the runtime linked into the host has neither the run's exception classes nor its handler walk.
struct EngineRoutines {
  RuntimeArrayObject* (*createArray)(int32_t dimensions, int32_t elementCode, ...);
  void (*raiseOutOfMemory)();
  void (*unlockArray)(RuntimeArrayObject* a);
};
EngineRoutines sEngine = {};

template <class F>
void Bind(F& routine, const char* name) {
  if (!routine) routine = reinterpret_cast<F>(FindPluginSymbol(name));
}

template <class F>
F ArraySlot(RuntimeArrayObject* a, ArrayMethodSlot slot) {
  return reinterpret_cast<F>(const_cast<void*>(a->methods->slots[slot]));
}

// The script must hear the loss from ScriptEngine's own raise. Called from the entry itself, so
// the walk goes from here straight into the generated code that called the built-in.
__attribute__((noinline)) void RaiseLostResult() {
  if (sEngine.raiseOutOfMemory) sEngine.raiseOutOfMemory();
}

// What a lost result gives back: the pieces it had.
void Discard(stringStorage* s) { stringStorage::Release(s); }

void Discard(RuntimeArrayObject* a) {
  if (a && sEngine.unlockArray) sEngine.unlockArray(a);
}

// The entry of a built-in, by the result its row gives: a body that makes a String or an array
// (MadeText, MadeArray) is wrapped, so that the script gets the value, or nil and one
// OutOfMemoryException when a piece of it could not be made; any other body is the entry itself.
template <class Signature, Signature F>
struct Checked;

template <class R, class... A, R (*F)(A...)>
struct Checked<R (*)(A...), F> {
  static void* Entry() { return reinterpret_cast<void*>(F); }
};

template <class R, class... A, Made<R> (*F)(A...)>
struct Checked<Made<R> (*)(A...), F> {
  __attribute__((noinline)) static R* Call(A... arguments) {
    Made<R> result = F(arguments...);
    if (!result.lost) return result.value;
    Discard(result.value);
    RaiseLostResult();
    return nullptr;
  }
  static void* Entry() { return reinterpret_cast<void*>(&Call); }
};

}  // namespace

namespace builtins {

// --- Mathematics: the runtime's rules, except that Sign is a Double here.

double Abs(double x) { return RuntimeAbs(x); }
double ACos(double x) { return RuntimeACos(x); }
double ASin(double x) { return RuntimeASin(x); }
double ATan(double x) { return RuntimeATan(x); }
double ATan2(double y, double x) { return RuntimeATan2(y, x); }
double Ceil(double x) { return RuntimeCeil(x); }
double Cos(double x) { return RuntimeCos(x); }
double Exp(double x) { return RuntimeExp(x); }
double Floor(double x) { return RuntimeFloor(x); }
double Log(double x) { return RuntimeLog(x); }
double Max(double a, double b) { return RuntimeMax(a, b); }
double Min(double a, double b) { return RuntimeMin(a, b); }
double Pow(double x, double y) { return RuntimePow(x, y); }
double Round(double x) { return RuntimeRound(x); }
double Sign(double x) { return x < 0 ? -1.0 : x > 0 ? 1.0 : 0.0; }
double Sin(double x) { return RuntimeSin(x); }
double Sqrt(double x) { return RuntimeSqrt(x); }
double Tan(double x) { return RuntimeTan(x); }
double Rnd() { return rnd(); }
int32_t BitAnd(int32_t a, int32_t b) { return BitwiseAnd(a, b); }
int32_t BitOr(int32_t a, int32_t b) { return BitwiseOr(a, b); }
int32_t BitXor(int32_t a, int32_t b) { return BitwiseXor(a, b); }

int32_t RGB(int32_t r, int32_t g, int32_t b) { return RuntimeRGB(r, g, b); }
int32_t HSV(double h, double s, double v) { return RuntimeHSV(h, s, v); }
int32_t CMY(double c, double m, double y) { return RuntimeCMY(c, m, y); }

// --- Numbers and text

MadeText Bin(int32_t value) { return Radix(static_cast<uint32_t>(value), 1); }
MadeText Hex(int32_t value) { return Radix(static_cast<uint32_t>(value), 4); }
MadeText Oct(int32_t value) { return Radix(static_cast<uint32_t>(value), 3); }

int32_t Ticks() { return static_cast<int32_t>(static_cast<int64_t>(MonotonicSeconds() * kTicksPerSecond)); }
double Microseconds() { return MonotonicSeconds() * 1e6; }

MadeText Str(double value) { return Result(doubleStr(value, kStrMode, kStrDigits)); }
MadeText CStr(double value) { return Str(value); }
double Val(stringStorage* text) { return DuplicateVal(TextOf(text)); }
double CDbl(stringStorage* text) { return Val(text); }
MadeText Format(double value, stringStorage* spec) { return Result(FormatNumber(value, TextOf(spec))); }

int32_t Asc(stringStorage* text) {
  string s = TextOf(text);
  if (s.Length() == 0) return 0;
  return static_cast<int32_t>(Decode(s.CString(), s.Length(), 0).code);
}
int32_t AscB(stringStorage* text) {
  return text && text->length > 0 ? static_cast<unsigned char>(text->CString()[0]) : 0;
}

MadeText Chr(int32_t code) {
  if (code < 0) return {};
  char buffer[kUTF8EncodeBufferSize];
  return Result(buffer, UTF8Encode(static_cast<unsigned long>(code), buffer));
}
MadeText ChrB(int32_t byte) {
  char b = static_cast<char>(byte & 0xFF);
  return Result(&b, 1);
}

int32_t Len(stringStorage* text) {
  string s = TextOf(text);
  return static_cast<int32_t>(CharCount(s.CString(), s.Length()));
}
int32_t LenB(stringStorage* text) { return static_cast<int32_t>(stringStorage::LengthOf(text)); }

MadeText Left(stringStorage* text, int32_t count) { return MidOf(text, 1, count, false); }
MadeText LeftB(stringStorage* text, int32_t count) { return MidOf(text, 1, count, true); }
MadeText Right(stringStorage* text, int32_t count) { return RightOf(text, count, false); }
MadeText RightB(stringStorage* text, int32_t count) { return RightOf(text, count, true); }
MadeText Mid3(stringStorage* text, int32_t start, int32_t count) { return MidOf(text, start, count, false); }
MadeText Mid2(stringStorage* text, int32_t start) { return MidOf(text, start, 0x7FFFFFFF, false); }
MadeText MidB3(stringStorage* text, int32_t start, int32_t count) { return MidOf(text, start, count, true); }
MadeText MidB2(stringStorage* text, int32_t start) { return MidOf(text, start, 0x7FFFFFFF, true); }

int32_t InStr(int32_t start, stringStorage* haystack, stringStorage* needle) {
  return InStrOf(start, haystack, needle, false);
}
int32_t InStrB(int32_t start, stringStorage* haystack, stringStorage* needle) {
  return InStrOf(start, haystack, needle, true);
}
int32_t ExtendsInStr(stringStorage* haystack, int32_t start, stringStorage* needle) {
  return InStrOf(start, haystack, needle, false);
}
int32_t ExtendsInStrB(stringStorage* haystack, int32_t start, stringStorage* needle) {
  return InStrOf(start, haystack, needle, true);
}

MadeText Lowercase(stringStorage* text) { return MapCase(text, LowerOf, false); }
MadeText Uppercase(stringStorage* text) { return MapCase(text, UpperOf, false); }
MadeText Titlecase(stringStorage* text) { return MapCase(text, nullptr, true); }

MadeText LTrim(stringStorage* text) { return Result(ltrim(TextOf(text))); }
MadeText RTrim(stringStorage* text) { return Result(rtrim(TextOf(text))); }
MadeText Trim(stringStorage* text) { return Result(trim(TextOf(text))); }

int32_t CountFields(stringStorage* text, stringStorage* delimiter) {
  return static_cast<int32_t>(ForEachField(TextOf(text), TextOf(delimiter), [](long, long, long) { return true; }));
}

MadeText NthField(stringStorage* text, stringStorage* delimiter, int32_t index) {
  string s = TextOf(text);
  MadeText field = {};
  ForEachField(s, TextOf(delimiter), [&](long i, long from, long to) {
    if (i + 1 < index) return true;
    if (i + 1 == index) field = Slice(s, from, to);
    return false;
  });
  return field;
}

MadeText Replace(stringStorage* source, stringStorage* old, stringStorage* replacement) {
  return ReplaceOf(source, old, replacement, false, false);
}
MadeText ReplaceAll(stringStorage* source, stringStorage* old, stringStorage* replacement) {
  return ReplaceOf(source, old, replacement, true, false);
}
MadeText ReplaceB(stringStorage* source, stringStorage* old, stringStorage* replacement) {
  return ReplaceOf(source, old, replacement, false, true);
}
MadeText ReplaceAllB(stringStorage* source, stringStorage* old, stringStorage* replacement) {
  return ReplaceOf(source, old, replacement, true, true);
}

int32_t StrComp(stringStorage* a, stringStorage* b, int32_t mode) {
  string x = TextOf(a), y = TextOf(b);
  const char* p = x.CString();
  const char* q = y.CString();
  long n = x.Length(), m = y.Length(), i = 0, j = 0;
  while (i < n && j < m) {
    Char c = Decode(p, n, i), d = Decode(q, m, j);
    uint32_t u = c.code, v = d.code;
    if (mode != kStrCompareBinary && c.valid && d.valid) {
      u = LowerOf(u);
      v = LowerOf(v);
    }
    if (u != v) return u < v ? -1 : 1;
    i += c.length;
    j += d.length;
  }
  return i < n ? 1 : j < m ? -1 : 0;
}

// One String element per field; the empty text gives an empty array, and an empty delimiter
// one element per character. Nil when ScriptEngine is not loaded or memory runs out; lost with a
// field that could not be made.
MadeArray Split(stringStorage* source, stringStorage* delimiter) {
  auto create = sEngine.createArray;
  if (!create) return {};
  string s = TextOf(source), d = TextOf(delimiter);
  const char* p = s.CString();
  long n = s.Length();
  long count = d.Length() > 0 ? ForEachField(s, d, [](long, long, long) { return true; }) : CharCount(p, n);
  RuntimeArrayObject* a = create(1, kArrayOfString, static_cast<int32_t>(count - 1));
  if (!a) return {};
  typedef void (*SetSlot)(RuntimeArrayObject*, stringStorage*, int32_t);
  SetSlot set = ArraySlot<SetSlot>(a, kArraySlotSet);
  bool lost = false;
  auto store = [&](long i, long from, long to) {
    MadeText field = Slice(s, from, to);
    lost = lost || field.lost;
    set(a, field.value, static_cast<int32_t>(i));
    stringStorage::Release(field.value);  // the array holds its own reference now
    return true;
  };
  if (d.Length() > 0) {
    ForEachField(s, d, store);
  } else {
    long i = 0;
    for (long at = 0; at < n; i++) {
      long next = at + Decode(p, n, at).length;
      store(i, at, next);
      at = next;
    }
  }
  return {a, lost};
}

// The elements of a one-dimensional String array with the delimiter between them.
MadeText Join(RuntimeArrayObject* fields, stringStorage* delimiter) {
  if (!fields || fields->dimensionCount != 1) return {};
  typedef int32_t (*UboundSlot)(RuntimeArrayObject*, int32_t);
  typedef stringStorage* (*GetSlot)(RuntimeArrayObject*, int32_t);
  int32_t last = ArraySlot<UboundSlot>(fields, kArraySlotArrayUbound)(fields, 1);
  GetSlot get = ArraySlot<GetSlot>(fields, kArraySlotGet);
  string d = TextOf(delimiter);
  Bytes out;
  for (int32_t i = 0; i <= last; i++) {
    if (i > 0) out.Append(d.CString(), d.Length());
    stringStorage* element = get(fields, i);  // with a reference of ours
    string text = TextOf(element);
    stringStorage::Release(element);
    out.Append(text.CString(), text.Length());
  }
  return out.Result();
}

}  // namespace builtins

void BindEngineRoutines() {
  Bind(sEngine.createArray, "CreateArray");
  Bind(sEngine.raiseOutOfMemory, "RaiseOutOfMemoryException");
  Bind(sEngine.unlockArray, "RuntimeUnlockArray");
}

void AddBuiltinServices() {
#define HOST_BUILTIN(entry, function, result, parameters) \
  SetService(entry, Checked<decltype(&builtins::function), &builtins::function>::Entry());
#include "host/HostBuiltins.def"
#undef HOST_BUILTIN
}

}  // namespace vqhost
