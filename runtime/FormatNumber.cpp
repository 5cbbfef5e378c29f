#include "runtime/FormatNumber.h"

#include <float.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <new>

static char const kThousandsSeparator[] = ",";
static char const kDecimalSeparator[] = ".";
static char const kDateSeparator[] = "/";
static char const kTimeSeparator[] = ":";
static char const kScientificName[] = "Scientific";
static char const kScientificSection[] = "-#.000000E+";

constexpr int kShortNumberText = 64;   // most number texts; longer ones are printed twice

// Bytes gathered for one result; a growth that finds no memory drops what follows, so memory
// exhausted gives a shorter text, never a fault.
class TextBuilder {
 public:
  ~TextBuilder() { delete[] mBytes; }
  void Append(char const* p, long n) {
    if (n <= 0 || !Reserve(mLength + n)) return;
    memcpy(mBytes + mLength, p, size_t(n));
    mLength += n;
  }
  void Append(char c) { Append(&c, 1); }
  void Append(char const* p) { Append(p, long(strlen(p))); }
  void Append(string const& s) { Append(s.CString(), s.Length()); }
  string Take(unsigned long encoding) {
    string s;
    s.ConstructFromBuffer(mBytes, int(mLength));
    s.SetEncoding(encoding);
    return s;
  }

 private:
  bool Reserve(long n) {
    if (n <= mCapacity) return true;
    long capacity = mCapacity > 0 ? mCapacity : kShortNumberText;
    while (capacity < n && capacity < (1L << 30)) capacity *= 2;
    if (capacity < n) return false;
    char* bytes = new (std::nothrow) char[size_t(capacity)];
    if (!bytes) return false;
    if (mLength > 0) memcpy(bytes, mBytes, size_t(mLength));
    delete[] mBytes;
    mBytes = bytes;
    mCapacity = capacity;
    return true;
  }

  char* mBytes = nullptr;
  long mLength = 0;
  long mCapacity = 0;
};

// The C library's text of the value, whole at any length.
static string PrintNumber(char const* format, int precision, double value) {
  char text[kShortNumberText];
  int n = snprintf(text, sizeof text, format, precision, value);
  string s;
  if (n <= 0) return s;
  if (n < int(sizeof text)) {
    s.ConstructFromBuffer(text, n);
  } else {
    s.ConstructFromBuffer(nullptr, n);
    if (s.Length() != n) return string();   // no memory
    snprintf(s.CString(), size_t(n) + 1, format, precision, value);
  }
  s.SetEncoding(kEncodingASCII);
  return s;
}

static string WithoutTrailing(string const& s, char c) {
  long n = s.Length();
  while (n > 0 && s[n - 1] == c) n--;
  return left(s, int(n));
}

static string Separator(char const* text) {
  string s(text);
  s.SetEncoding(kEncodingUTF8);
  return s;
}

static bool InUTF8Mode(string const& format) {
  return format.Encoding() == kEncodingUTF8 && !format.ContainsOnlyASCII();
}

// Moves *position forward by count UTF-8 characters, to the first byte of the next one, never
// past end.
static void AdvanceUTF8(char const** position, char const* end, int count) {
  for (; count > 0 && *position < end; count--) {
    ++*position;
    while (*position < end && IsUTF8IntraChar(static_cast<unsigned char>(**position))) ++*position;
  }
}

bool IsUTF8IntraChar(unsigned char byte) { return (byte & 0xC0) == 0x80; }

void GetDigitSeparators(string* thousands, string* decimal, string* date, string* time) {
  if (thousands) *thousands = Separator(kThousandsSeparator);
  if (decimal) *decimal = Separator(kDecimalSeparator);
  if (date) *date = Separator(kDateSeparator);
  if (time) *time = Separator(kTimeSeparator);
}

int CharInStr(int start, string const& text, int ch) {
  long const n = text.Length();
  if (n == 0 || start > n) return -1;
  if (start < 0) start = 0;
  char const* p = text.CString();
  for (long i = start; i < n; i++)
    if (static_cast<signed char>(p[i]) == ch) return int(i);
  return -1;
}

string StandardNumToStr(double value, int fixed, int count) {
  if (value == 0) value = 0.0;   // -0.0 prints as zero
  int precision = fixed ? count : count - 1;
  if (precision < 0) precision = 0;
  string text = PrintNumber(fixed ? "%.*f" : "%.*e", precision, value);
  if (!fixed) {
    // 1.5e+05 becomes 1.5e+5; 1.5e+10 and 1.5e-05 stay.
    char const* start = text.CString();
    char const* at = strstr(start, "e+0");
    if (at) {
      int zero = int(at - start) + 2;
      text = left(text, zero) + mid(text, zero + 1);
    }
  }
  text = ltrim(text);
  if (text.Length() > 1 && text[0] == '-') {
    long i = 1;
    while (i < text.Length() && (text[i] == '0' || text[i] == '.')) i++;
    if (i == text.Length()) text = mid(text, 1);   // -0.00 becomes 0.00
  }
  return text;
}

string GetProperFormat(int sign, string const& spec) {
  if (spec == kScientificName) return string(kScientificSection);
  bool const utf8 = InUTF8Mode(spec);
  char const* text = spec.CString();
  long const n = spec.Length();
  long first = -1, second = -1;
  for (long i = 0; i < n; i++) {
    if (text[i] == '\\') {
      // The escaped character is skipped; the loop steps one more byte.
      if (utf8) {
        char const* p = text + i;
        AdvanceUTF8(&p, text + n, 1);
        i = p - text;
      } else {
        i++;
      }
    } else if (text[i] == ';') {
      if (first < 0) {
        first = i;
      } else {
        second = i;
        break;
      }
    }
  }
  if (first < 0) return spec;
  if (sign > 0) return left(spec, int(first));
  if (sign < 0) return second < 0 ? mid(spec, int(first) + 1) : mid(spec, int(first) + 1, int(second - first - 1));
  return second < 0 ? left(spec, int(first)) : mid(spec, int(second) + 1);
}

string FormatNumber(double value, string const& spec) {
  string thousands, decimal;
  GetDigitSeparators(&thousands, &decimal, nullptr, nullptr);
  string const section = GetProperFormat(value > 0 ? 1 : value < 0 ? -1 : 0, spec);   // NaN: zero
  bool const negative = value < 0;
  value = fabs(value);
  bool const utf8 = InUTF8Mode(spec);
  char const* s = section.CString();
  long const n = section.Length();

  long integerPlaceholders = 0, fractionPlaceholders = 0;
  bool point = false, percent = false, grouping = false, exponent = false;
  for (long i = 0; i < n; i++) {
    char const c = s[i];
    if (c == '\\') {
      i++;
    } else if (c == 'E' || c == 'e') {
      exponent = true;
    } else if (c == '#' || c == '0') {
      if (!exponent) (point ? fractionPlaceholders : integerPlaceholders)++;
    } else if (c == '.') {
      point = true;
    } else if (c == '%') {
      percent = true;
    } else if (c == ',') {
      grouping = true;
    }
  }
  if (percent) value *= 100.0;

  int const count = int(fractionPlaceholders);
  string numText = ltrim(exponent ? StandardNumToStr(value, 0, count + 1) : StandardNumToStr(value, 1, count));
  long e = CharInStr(0, numText, 'e');
  if (fractionPlaceholders > 0) {
    // The placeholders put back what the number needs of these zeros: "5.00" walks as "5.".
    if (!exponent || e < 0) {
      numText = WithoutTrailing(numText, '0');
    } else {
      long z = e;
      while (z > 0 && numText[z - 1] == '0') z--;
      numText = left(numText, int(z)) + mid(numText, int(e));
      e = z;
    }
  }
  if (e < 0) {
    e = numText.Length();
    exponent = false;
  }
  long numPoint = CharInStr(0, numText, '.');
  if (numPoint < 0) numPoint = e;
  char const* num = numText.CString();

  TextBuilder out;
  long digitIndex = 0;
  bool afterPoint = false, wroteDigit = false, wroteExponent = false;
  for (long i = 0; i < n; i++) {
    char const c = s[i];
    switch (c) {
      case '\\':
        if (i + 1 < n) {
          out.Append(s[++i]);
          if (utf8)
            while (i + 1 < n && IsUTF8IntraChar(static_cast<unsigned char>(s[i + 1]))) out.Append(s[++i]);
        }
        break;
      case '#':
      case '0': {
        bool pending = false;
        long k;
        if (afterPoint) {
          k = digitIndex + numPoint + 1;
        } else if (digitIndex == 0 && numPoint > integerPlaceholders) {
          // More integer digits than placeholders: the first placeholder shows the surplus.
          for (long j = 0; j <= numPoint - integerPlaceholders; j++) {
            if (grouping && j >= 1 && (numPoint - j) % 3 == 0) out.Append(thousands);
            out.Append(num[j]);
          }
          wroteDigit = true;
          digitIndex++;
          break;
        } else {
          k = numPoint - (integerPlaceholders - digitIndex);
          pending = grouping && wroteDigit && (numPoint - k) % 3 == 0;
        }
        if (!wroteExponent) {
          if (k >= 0 && k < e) {
            if (pending) out.Append(thousands);
            out.Append(num[k]);
            wroteDigit = true;
          } else if (c == '0') {
            if (pending) out.Append(thousands);
            out.Append('0');
            wroteDigit = true;
          }
        }
        digitIndex++;
        break;
      }
      case '.':
        if (!afterPoint) {
          out.Append(decimal);
          afterPoint = true;
          digitIndex = 0;
        }
        break;
      case '+':
        if (negative)
          out.Append('-');
        else if (value > 0)
          out.Append('+');
        break;
      case '-':
        if (negative) out.Append('-');
        break;
      case '%':
      case '(':
      case ')':
        out.Append(c);
        break;
      case 'E':
      case 'e':
        if (exponent) {
          out.Append(c);
          char const* power = num + e + 1;
          char const next = i + 1 < n ? s[i + 1] : 0;
          if (next == '+') {
            if (*power != '+' && *power != '-') out.Append('+');
            i++;
          } else if (next == '-') {
            if (*power == '+') power++;
            i++;
          }
          out.Append(power);
          wroteExponent = true;
        }
        break;
      default:
        break;
    }
  }
  return out.Take(spec.Encoding());
}

string doubleStr(double value, int32_t mode, uint32_t digits) {
  if (value == 0) value = 0.0;
  double a = fabs(value);
  if (mode == -1) mode = (a >= 1e-5 && a <= 1e6) || a == 0 || a != a ? 1 : 0;
  int64_t decimals = digits;
  if (mode) {
    // Integer digits; an infinity has none to count.
    int64_t integerDigits = 0;
    while (a >= 1.0 && a <= DBL_MAX) {
      a /= 10.0;
      integerDigits++;
    }
    // Fewer significant digits than integer digits would ask for negative decimals: none.
    decimals -= integerDigits;
    if (decimals < 0) decimals = 0;
  }
  if (decimals > INT32_MAX) decimals = INT32_MAX;
  string text = StandardNumToStr(value, mode, int(decimals));
  if (mode && decimals != 0) {
    text = WithoutTrailing(text, '0');
    if (text.Length() > 0 && text[text.Length() - 1] == '.') text = left(text, int(text.Length() - 1));
  }
  return text;
}
