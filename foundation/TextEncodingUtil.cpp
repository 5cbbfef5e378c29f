#include "foundation/TextEncodingUtil.h"

#include <errno.h>
#include <iconv.h>

#include "foundation/string.h"

const char* GetCodeNameFromEncoding(unsigned long encoding) {
  switch (encoding) {
#define ENCODING_NAME(number, name) \
  case number:                      \
    return name;
#include "foundation/encodings.def"
#undef ENCODING_NAME
    case kEncodingUnknown:
      return GetCodeNameFromEncoding(GetSystemEncoding());
    default:
      return nullptr;
  }
}

namespace {

// Owns an iconv descriptor so every return closes it.
class Converter {
 public:
  // iconv_open takes the target first.
  Converter(const char* to, const char* from) : mCd(iconv_open(to, from)) {}
  ~Converter() {
    if (IsOpen()) iconv_close(mCd);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool IsOpen() const { return mCd != reinterpret_cast<iconv_t>(-1); }
  iconv_t Get() const { return mCd; }

 private:
  iconv_t mCd;
};

// Output room per input byte: no character set here takes more than four bytes for one input byte.
constexpr long kOutputBytesPerInputByte = 4;
constexpr long kOutputSlack = 4;

stringStorage* Unconverted(stringStorage* source) {
  source->AddReference();
  return source;
}

}  // namespace

stringStorage* ConvertTextUnix(stringStorage* source, unsigned long from, unsigned long target) {
  if (!source) return nullptr;
  const char* fromName = GetCodeNameFromEncoding(from);
  const char* toName = GetCodeNameFromEncoding(target);
  if (!fromName || !toName) return Unconverted(source);
  Converter converter(toName, fromName);
  if (!converter.IsOpen()) return Unconverted(source);

  long length = source->length;
  if (length > (kMaxTextLength - kOutputSlack) / kOutputBytesPerInputByte) return Unconverted(source);
  long room = kOutputBytesPerInputByte * length + kOutputSlack;
  string result;
  result.AllocateBuffer(static_cast<int>(room));
  stringStorage* out = result.Storage();
  if (!out) return Unconverted(source);

  char* in = source->CString();
  size_t inLeft = static_cast<size_t>(length);
  char* outStart = out->CString();
  char* outPos = outStart;
  size_t outLeft = static_cast<size_t>(room);
  for (;;) {
    size_t r = iconv(converter.Get(), &in, &inLeft, &outPos, &outLeft);
    if (r != static_cast<size_t>(-1) || inLeft == 0) break;
    if (errno != EILSEQ && errno != EINVAL) return Unconverted(source);   // out of room
    // A bad byte becomes "?"; a bad last byte means the text was cut short, so none of it is
    // trusted.
    if (inLeft == 1 || outLeft == 0) return Unconverted(source);
    in++;
    inLeft--;
    *outPos++ = '?';
    outLeft--;
  }
  // Stateful encodings (ISO-2022-JP) end their last shift here.
  if (iconv(converter.Get(), nullptr, nullptr, &outPos, &outLeft) == static_cast<size_t>(-1)) {
    return Unconverted(source);
  }

  long written = outPos - outStart;
  *outPos = 0;
  out->length = static_cast<int32_t>(written);
  out->buffer[0] = static_cast<char>(written > 255 ? 255 : written);
  out->encoding = static_cast<uint32_t>(target);
  return result.ExtractStringStorage();
}

string ConvertEncoding(string s, unsigned long target) {
  // One-entry cache. It keys on the source storage and on its label, since SetEncoding relabels
  // a storage in place.
  static string cachedSource;
  static unsigned long cachedSourceEncoding = kEncodingUnknown;
  static string cachedResult;

  if (target == kEncodingUnknown || s.Length() <= 0 || s.Encoding() == target) return s;
  if (cachedSource.Storage() == s.Storage() && cachedSourceEncoding == s.Encoding() &&
      cachedResult.Length() > 0 && cachedResult.Encoding() == target) {
    return cachedResult;
  }
  cachedSource = s;
  cachedSourceEncoding = s.Encoding();

  bool asciiCompatibleTarget = target == kEncodingUTF8 || target > 0x200 || target < 0x100;
  if (asciiCompatibleTarget && (s.Encoding() == kEncodingASCII || s.ContainsOnlyASCII())) {
    // ASCII bytes are the same in every ASCII-compatible encoding: relabel a copy.
    string copy;
    copy.ConstructFromBuffer(s.CString(), static_cast<int>(s.Length()));
    copy.SetEncoding(target);
    cachedResult = copy;
    return cachedResult;
  }
  cachedResult.AdoptReference(ConvertTextUnix(s.Storage(), s.Encoding(), target));
  return cachedResult;
}

unsigned long CommonEncoding(unsigned long a, unsigned long b, unsigned char allowUnicode) {
  if (a == b) return a;
  if ((a == kEncodingASCII && b == kEncodingUTF8) || (a == kEncodingUTF8 && b == kEncodingASCII)) {
    return kEncodingUTF8;
  }
  if (a == kEncodingASCII && !IsUTF16Encoding(b)) return b;
  if (b == kEncodingASCII && !IsUTF16Encoding(a)) return a;
  if (allowUnicode) {
    if (a != kEncodingUTF16 && b != kEncodingUTF16) return kEncodingUTF8;
    if (a == kEncodingUTF8 || b == kEncodingUTF8) return kEncodingUTF8;
    return kEncodingUTF16;
  }
  return kEncodingUnknown;
}

unsigned long ConvertToSameEncoding(string* a, string* b) {
  if (a->Length() <= 0) return b->Length() <= 0 ? kEncodingASCII : b->Encoding();
  if (b->Length() <= 0) return a->Encoding();
  unsigned long ea = a->Encoding(), eb = b->Encoding();
  unsigned long common;
  if (JoinsUnconverted(ea, eb, &common)) return common;

  common = kEncodingUTF8;
  if ((ea == kEncodingUTF16 || eb == kEncodingUTF16) && ea != kEncodingUTF8 && eb != kEncodingUTF8) {
    common = kEncodingUTF16;
  }
  // A conversion that cannot be made (bytes the set lacks, memory refused) gives the text back as
  // it was, label and all: then there is no common encoding.
  if (common != ea) {
    string converted = ConvertEncoding(*a, common);
    if (converted.Length() <= 0 || converted.Encoding() != common) return kEncodingUnknown;
    *a = converted;
  }
  if (common != eb) {
    string converted = ConvertEncoding(*b, common);
    if (converted.Length() <= 0 || converted.Encoding() != common) return kEncodingUnknown;
    *b = converted;
  }
  return common;
}

unsigned long GetEncodingFromFont(string fontName) {
  static string cachedFontName;   // kept for the record; fonts carry no encoding here
  static unsigned long cachedResult = kEncodingASCII;
  (void)cachedFontName;
  if (fontName.Length() > 0) cachedResult = kEncodingISOLatin1;
  return cachedResult;
}

unsigned long GetSystemEncoding() {
  static unsigned long sSystemEnc = kEncodingUnknown;
  if (sSystemEnc == kEncodingUnknown) sSystemEnc = GetEncodingFromFont(string("System"));
  return sSystemEnc;
}

string ConvertToSystemEncoding(string s) { return s; }

void GetEncodingAttributes(unsigned long encoding, int& base, int& variant, int& format) {
  if (encoding == kEncodingUTF8) {
    base = 0x100;
    variant = 0;
    format = 2;
    return;
  }
  base = static_cast<int>(encoding);
  variant = 0;
  format = 0;
}
