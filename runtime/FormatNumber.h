#ifndef RUNTIME_FORMATNUMBER_H
#define RUNTIME_FORMATNUMBER_H

// Number text: the plain text of a Double with a count of significant digits (doubleStr), and
// text by a format specification of up to three sections, positive;negative;zero (FormatNumber).
// Separators are fixed ("," thousands, "." decimals): number text never depends on the locale.
// Texts are built whole at any length; 1e308 in fixed notation has 309 digits.

#include <stdint.h>

#include "foundation/string.h"
#include "runtime/RuntimeExport.h"

// In the format's encoding. Placeholders # and 0, the first . , anywhere , and %, E or e with an
// optional sign, + and - signs, ( and ) shown, \ escapes the next character; all else is dropped.
// "Scientific" (any case) stands for "-#.000000E+".
VQ_RUNTIME_EXPORT string FormatNumber(double value, string const& spec);
// mode 1 fixed, 0 exponent, -1 fixed for magnitudes 1e-5 .. 1e6 (and zero and NaN); fixed text
// loses its trailing zeros and a bare point.
VQ_RUNTIME_EXPORT string doubleStr(double value, int32_t mode, uint32_t digits);
// The C library's "%.<count>f", or "%.<count - 1>e" with one exponent zero fewer after "e+"; no
// minus sign on a text of zeros. A negative precision counts as 0.
VQ_RUNTIME_EXPORT string StandardNumToStr(double value, int fixed, int count);
// The section of spec for a sign (> 0, < 0, 0); an escaped ";" separates nothing.
VQ_RUNTIME_EXPORT string GetProperFormat(int sign, string const& spec);
// Each pointer given receives its separator as UTF-8 text.
VQ_RUNTIME_EXPORT void GetDigitSeparators(string* thousands, string* decimal, string* date,
                                          string* time);
// The first byte position at or after start (a negative start counts as 0) whose byte, read as
// a signed char, equals ch; -1 for none.
VQ_RUNTIME_EXPORT int CharInStr(int start, string const& text, int ch);
VQ_RUNTIME_EXPORT bool IsUTF8IntraChar(unsigned char byte);

#endif
