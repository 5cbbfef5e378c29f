#ifndef RUNTIME_VARIANTDATA_H
#define RUNTIME_VARIANTDATA_H

// The value record inside a script Variant: a type code and three words. The record owns nothing:
// setters store pointers without a reference and reads hand out what they find; the Variant
// object around the record holds the references. Every routine takes a nil record: setters
// ignore it, reads succeed with their neutral value, VarType gives Nil.

#include <stdint.h>

#include "foundation/string.h"
#include "runtime/RuntimeExport.h"

enum VariantTypeCode : int32_t {
  kVariantNil = 1,
  kVariantInteger = 2,
  kVariantDouble = 5,
  kVariantString = 8,
  kVariantObject = 9,
  kVariantBoolean = 11,
  kVariantColor = 16,
};

struct VariantData {
  int32_t type;         // VariantTypeCode; other codes hold no convertible value
  uint32_t words[3];    // Integer, Color, Boolean, String, Object: the first word; Double: the
                        // first two, unaligned, so copied byte-wise
};

static_assert(sizeof(VariantData) == 16, "a variant record is 16 bytes");

// Each writes the type code and the value's own bytes; the other words keep what they hold.
VQ_RUNTIME_EXPORT void SetIntegerVariant(int value, VariantData* v);
VQ_RUNTIME_EXPORT void SetColorVariant(int value, VariantData* v);
VQ_RUNTIME_EXPORT void SetBooleanVariant(int value, VariantData* v);   // the word unchanged
VQ_RUNTIME_EXPORT void SetDoubleVariant(double value, VariantData* v);
VQ_RUNTIME_EXPORT void SetStringVariant(stringStorage* value, VariantData* v);
VQ_RUNTIME_EXPORT void SetObjectVariant(void* value, VariantData* v);
VQ_RUNTIME_EXPORT void SetNilVariant(VariantData* v);

// Each sets its output to the neutral value, then converts; false when the type has no
// conversion (the output stays neutral). A Double outside the Integer range, an infinity or a
// NaN reads as Integer -2147483648.
VQ_RUNTIME_EXPORT bool GetVariantInteger(VariantData* v, int& out);
VQ_RUNTIME_EXPORT bool GetVariantColor(VariantData* v, int& out);
VQ_RUNTIME_EXPORT bool GetVariantBoolean(VariantData* v, int& out);   // 1 or 0
VQ_RUNTIME_EXPORT bool GetVariantDouble(VariantData* v, double& out);
// A number's or Boolean's text that the heap refuses is no conversion either: false, out "".
VQ_RUNTIME_EXPORT bool GetVariantString(VariantData* v, string& out);
VQ_RUNTIME_EXPORT bool GetVariantObject(VariantData* v, void*& out);

// GetVariantString with the reason of a false: a type without a conversion, or a text that the
// heap refused.
enum VariantText { kVariantTextMade, kVariantNoText, kVariantTextRefused };
VariantText VariantToText(VariantData* v, string& out);

VQ_RUNTIME_EXPORT int VarType(VariantData* v);
VQ_RUNTIME_EXPORT bool IsNumeric(VariantData* v);   // Integer and Double only
VQ_RUNTIME_EXPORT bool IsNull(VariantData* v);
VQ_RUNTIME_EXPORT int VariantHash(VariantData* v);
// Same type and the same three words; Strings equal ignoring case. Integer 1 is not Double 1.0.
VQ_RUNTIME_EXPORT bool VariantEqual(VariantData* a, VariantData* b);

// The number a text denotes: &h, &o, &b digit text, else what "%lf" reads; 0.0 for no number.
VQ_RUNTIME_EXPORT double DuplicateVal(string const& text);
// Digits of the base in count bytes, in wrapping unsigned arithmetic; other bytes are skipped.
VQ_RUNTIME_EXPORT int HexVal(unsigned char* text, int count);
VQ_RUNTIME_EXPORT int OctVal(unsigned char* text, int count);
VQ_RUNTIME_EXPORT int BinVal(unsigned char* text, int count);
VQ_RUNTIME_EXPORT int hashString(string const& text);

#endif
