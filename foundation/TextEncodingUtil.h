#ifndef FOUNDATION_TEXTENCODINGUTIL_H
#define FOUNDATION_TEXTENCODINGUTIL_H

// Text-encoding numbers follow the Mac OS numbering: base encoding in the low 16 bits, format
// from bit 26 up. Every string carries one; text that crosses the host boundary is UTF-8.

class string;
struct stringStorage;

constexpr unsigned long kEncodingMacRoman = 0;
constexpr unsigned long kEncodingUTF16 = 0x100;          // little-endian, the machine's order
constexpr unsigned long kEncodingISOLatin1 = 0x201;
constexpr unsigned long kEncodingWindowsLatin1 = 0x500;
constexpr unsigned long kEncodingASCII = 0x600;          // text made from C strings and numbers
constexpr unsigned long kEncodingUTF8 = 0x08000100;
constexpr unsigned long kEncodingUnknown = 0xFFFF;       // a new storage's label: never convert

// 0x100 to 0x1FF is 16-bit Unicode: never byte-compatible with ASCII. Every other known
// encoding is.
inline bool IsUTF16Encoding(unsigned long e) { return e >= 0x100 && e <= 0x1FF; }

// The iconv character-set name of an encoding number; null when the number has none.
const char* GetCodeNameFromEncoding(unsigned long encoding);

// The source text converted with iconv: a new storage carrying one reference for the caller, or,
// when the conversion cannot be done, the source itself with one more reference.
stringStorage* ConvertTextUnix(stringStorage* source, unsigned long from, unsigned long target);

// s in the target encoding; s itself when the target is unknown, s is empty or already carries it,
// or the conversion fails (the old label then stays).
string ConvertEncoding(string s, unsigned long target);

// The encoding in which text of encodings a and b joins without converting, a Unicode encoding
// when allowUnicode is set and one is needed, else kEncodingUnknown.
unsigned long CommonEncoding(unsigned long a, unsigned long b, unsigned char allowUnicode);

// The label of the text that a join of two non-empty texts of encodings a and b gives when it puts
// their bytes side by side as they are; false when one of them must be converted first. The one
// statement of that choice: the run-time join and the compiler's String fold both ask it. Inline,
// so that a join of one encoding, the usual one, costs no call.
inline bool JoinsUnconverted(unsigned long a, unsigned long b, unsigned long* joined) {
  if (a == b) {
    *joined = a;
    return true;
  }
  if (a == kEncodingUnknown || b == kEncodingUnknown) {
    *joined = kEncodingUnknown;   // an unknown label is never converted
    return true;
  }
  *joined = CommonEncoding(a, b, false);
  return *joined != kEncodingUnknown;
}

// Brings *a and *b to one encoding, converting in place as needed, and returns it;
// kEncodingUnknown when it cannot.
unsigned long ConvertToSameEncoding(string* a, string* b);

unsigned long GetEncodingFromFont(string fontName);
unsigned long GetSystemEncoding();
string ConvertToSystemEncoding(string s);
void GetEncodingAttributes(unsigned long encoding, int& base, int& variant, int& format);

#endif
