/*
 * Stores a typed value in a small record of a type tag and data words, reads it back converted to
 * the type the caller wants, and compares, hashes and parses such values. A setter writes the tag
 * along with its payload, and a reader switches on that tag to pick the conversion. Readers clear
 * their output first, then return whether the held type can be converted; a null record reads
 * successfully as zero, empty or nil. Strings read as numbers go through DuplicateVal, which also
 * understands &h, &o and &b prefixes.
 */
#include "runtime/variantdata.h"

#include <stdio.h>
#include <string.h>

#include "foundation/utility.h"
#include "runtime/FormatNumber.h"

constexpr int kVariantStringDigits = 7;   // significant digits of a Double read as a String
constexpr int kBooleanColorTrue = 0xFFFFFF;

// Writes the tag and words[0] only. words[1] and words[2] keep what they held, and VariantHash and
// VariantEqual read them too.
static void SetWord(int32_t type, uint32_t word, VariantData* v) {
  if (!v) return;
  v->type = type;
  v->words[0] = word;
}

void SetIntegerVariant(int value, VariantData* v) { SetWord(kVariantInteger, uint32_t(value), v); }
void SetColorVariant(int value, VariantData* v) { SetWord(kVariantColor, uint32_t(value), v); }
void SetBooleanVariant(int value, VariantData* v) { SetWord(kVariantBoolean, uint32_t(value), v); }
// The pointer is stored as it is: no reference is added here, and a String held before is not
// released.
void SetStringVariant(stringStorage* value, VariantData* v) {
  SetWord(kVariantString, uint32_t(reinterpret_cast<uintptr_t>(value)), v);
}
void SetObjectVariant(void* value, VariantData* v) {
  SetWord(kVariantObject, uint32_t(reinterpret_cast<uintptr_t>(value)), v);
}
// The double's bits fill the first two words; DoubleOf copies them back the same way. words[2] is
// left alone.
void SetDoubleVariant(double value, VariantData* v) {
  if (!v) return;
  v->type = kVariantDouble;
  memcpy(v->words, &value, sizeof value);
}
// Only the tag changes; the words keep their old contents.
void SetNilVariant(VariantData* v) {
  if (v) v->type = kVariantNil;
}

static int32_t Word(VariantData const* v) { return int32_t(v->words[0]); }
static double DoubleOf(VariantData const* v) {
  double d;
  memcpy(&d, v->words, sizeof d);
  return d;
}
static stringStorage* StorageOf(VariantData const* v) {
  return reinterpret_cast<stringStorage*>(uintptr_t(v->words[0]));
}

// Truncation toward zero; converting a Double outside the int32 range is undefined in C++, and
// the processor's own conversion gives its integer indefinite there.
static int32_t Truncated(double d) {
  // The bounds are exclusive, so -2147483648.5 still truncates to a valid int32. A NaN fails both
  // comparisons and gives INT32_MIN.
  return d > -2147483649.0 && d < 2147483648.0 ? int32_t(d) : INT32_MIN;
}

// Integer and Color reads differ only in what a true Boolean gives.
static bool GetWholeNumber(VariantData* v, int& out, int booleanTrue) {
  out = 0;
  if (!v) return true;
  switch (v->type) {
    case kVariantInteger:
    case kVariantColor:
      out = Word(v);
      return true;
    case kVariantDouble:
      out = Truncated(DoubleOf(v));
      return true;
    case kVariantString:
      // The text is parsed as a Double first, so "2.7" gives 2 and "&hFF" gives 255.
      out = Truncated(DuplicateVal(string(StorageOf(v))));
      return true;
    case kVariantBoolean:
      out = Word(v) != 0 ? booleanTrue : 0;
      return true;
  }
  // Nil and object variants end here, with out already 0. A null pointer, by contrast, succeeded
  // above.
  return false;
}

bool GetVariantInteger(VariantData* v, int& out) { return GetWholeNumber(v, out, 1); }
bool GetVariantColor(VariantData* v, int& out) { return GetWholeNumber(v, out, kBooleanColorTrue); }

bool GetVariantDouble(VariantData* v, double& out) {
  out = 0.0;
  if (!v) return true;
  switch (v->type) {
    case kVariantInteger:
    case kVariantColor:
      out = Word(v);
      return true;
    case kVariantDouble:
      out = DoubleOf(v);
      return true;
    case kVariantString:
      out = DuplicateVal(string(StorageOf(v)));
      return true;
    case kVariantBoolean:
      out = Word(v) != 0 ? 1.0 : 0.0;
      return true;
  }
  return false;
}

bool GetVariantBoolean(VariantData* v, int& out) {
  out = 0;
  if (!v) return true;
  switch (v->type) {
    case kVariantInteger:
    case kVariantColor:
    case kVariantBoolean:
      out = Word(v) != 0;
      return true;
    case kVariantDouble:
      out = DoubleOf(v) != 0.0;   // a NaN is true, -0.0 false
      return true;
    case kVariantString: {
      string text(StorageOf(v));
      // Text is matched, not parsed: "2" reads as false, although the Integer 2 reads as true.
      out = text == "true" || text == "1";
      return true;
    }
  }
  return false;
}

// The held String is only referenced; every other text is made, and is never "": no storage means
// the heap refused it.
VariantText VariantToText(VariantData* v, string& out) {
  out = string();
  if (!v) return kVariantTextMade;
  switch (v->type) {
    case kVariantInteger:
    case kVariantColor:
      out = ultoa(Word(v));
      break;
    case kVariantDouble:
      out = doubleStr(DoubleOf(v), -1, kVariantStringDigits);
      break;
    case kVariantString:
      out = string(StorageOf(v));
      // Returns before the length test below, because a held String may rightly be empty.
      return kVariantTextMade;
    case kVariantBoolean:
      out = string(Word(v) != 0 ? "True" : "False");
      break;
    default:
      return kVariantNoText;
  }
  return out.Length() > 0 ? kVariantTextMade : kVariantTextRefused;
}

// Folds "no text for this type" and "memory refused" into one false; VariantToText tells them
// apart.
bool GetVariantString(VariantData* v, string& out) { return VariantToText(v, out) == kVariantTextMade; }

bool GetVariantObject(VariantData* v, void*& out) {
  out = nullptr;
  if (!v) return true;
  if (v->type != kVariantObject) return false;
  out = reinterpret_cast<void*>(uintptr_t(v->words[0]));
  return true;
}

int VarType(VariantData* v) { return v ? v->type : kVariantNil; }
// Goes by the tag alone: a Color, a Boolean or the String "12" is not numeric here, though
// GetVariantDouble converts all three.
bool IsNumeric(VariantData* v) { return v && (v->type == kVariantInteger || v->type == kVariantDouble); }
bool IsNull(VariantData* v) { return !v || v->type == kVariantNil; }

// Strings hash by content, other types by their words with the halves of words[0] swapped: 5
// becomes 0x00050000 before the other two words are mixed in. The tag is left out, so an Integer
// and a Color with the same words share a hash but are not equal.
int VariantHash(VariantData* v) {
  if (!v || v->type == kVariantNil) return 0;
  if (v->type == kVariantString) return hashString(string(StorageOf(v)));
  uint32_t const w1 = v->words[0];
  // The right shift keeps the sign; the left one is unsigned, so nothing overflows.
  uint32_t const h = uint32_t(int32_t(w1) >> 16) | (w1 & 0xFFFF) << 16;
  return int(h ^ v->words[1] ^ v->words[2]);
}

// No conversion takes place: Integer 1 and Double 1.0 differ by type.
bool VariantEqual(VariantData* a, VariantData* b) {
  if (a == b) return true;
  if (!a || !b || a->type != b->type) return false;
  if (a->type == kVariantString) return string(StorageOf(a)) == string(StorageOf(b));
  // Doubles compare by their bits: 0.0 and -0.0 differ, a NaN equals the same NaN.
  return a->words[0] == b->words[0] && a->words[1] == b->words[1] && a->words[2] == b->words[2];
}

// The worth of a digit of the base, or -1 for any other byte.
static int DigitWorth(unsigned char c, unsigned base) {
  unsigned worth = c >= '0' && c <= '9' ? unsigned(c - '0')
                   : c >= 'a' && c <= 'f' ? unsigned(c - 'a' + 10)
                   : c >= 'A' && c <= 'F' ? unsigned(c - 'A' + 10)
                                          : base;
  // A byte that is no digit was given the base itself, so this one test rejects it together with
  // digits too large for the base, such as 9 in octal.
  return worth < base ? int(worth) : -1;
}

static int DigitsValue(unsigned char* text, int count, unsigned base) {
  uint32_t value = 0;
  for (int i = 0; i < count; i++) {
    int const worth = DigitWorth(text[i], base);
    // Other bytes are skipped rather than ending the number, so "12 34" in hex is 0x1234. Excess
    // digits wrap modulo 2^32.
    if (worth >= 0) value = value * base + uint32_t(worth);
  }
  return int(value);   // &h followed by eight F is -1
}

int HexVal(unsigned char* text, int count) { return DigitsValue(text, count, 16); }
int OctVal(unsigned char* text, int count) { return DigitsValue(text, count, 8); }
int BinVal(unsigned char* text, int count) { return DigitsValue(text, count, 2); }

double DuplicateVal(string const& text) {
  long const n = text.Length();
  unsigned char* bytes = reinterpret_cast<unsigned char*>(text.CString());
  if (n > 1 && bytes[0] == '&') {
    // The length without the two prefix bytes; a bare "&h" leaves 0 digits and gives 0.
    int const count = int(n - 2);
    switch (bytes[1]) {
      case 'h':
      case 'H':
        return HexVal(bytes + 2, count);
      case 'o':
      case 'O':
        return OctVal(bytes + 2, count);
      case 'b':
      case 'B':
        return BinVal(bytes + 2, count);
    }
    return 0.0;
  }
  double value = 0.0;
  // Takes the leading number and ignores what follows: "12abc" gives 12, "abc" gives 0.
  if (sscanf(text.CString(), "%lf", &value) != 1) value = 0.0;
  return value;
}

int hashString(string const& text) {
  uint32_t h = 0;
  char const* p = text.CString();
  for (long i = 0; i < text.Length(); i++) {
    int32_t c = static_cast<signed char>(p[i]);
    // Folds ASCII letters to upper case, so "ab" and "AB" both hash to 326.
    if (c >= 'a' && c <= 'z') c -= 32;
    // Each step shifts earlier bytes up by two bits, so only the last 16 bytes of a text affect
    // the result.
    h = h << 2 ^ uint32_t(c);
  }
  return int(h);
}
