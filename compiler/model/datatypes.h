// Type descriptors, compile-time constants and source spans: the small values that every pass of
// the compiler copies between its functions.
#ifndef VQ_COMPILER_MODEL_DATATYPES_H
#define VQ_COMPILER_MODEL_DATATYPES_H

#include <stdint.h>

#include "foundation/string.h"

// Main type codes. The numbers are shared with the back ends and the runtime; 2, 3, 4, 6, 10 and
// 11 are unused.
enum SimpleDataType : int32_t {
  NullType = 0,  // no type: the result type of a Sub
  BooleanType = 1,
  IntegerType = 5,  // 32-bit signed
  SecondIntegerType = 7,  // spelled "Integer"; no other role in the model
  SingleType = 8,
  DoubleType = 9,
  StringType = 12,
  ColorType = 13,
  ObjectType = 14,     // object of the class named in the descriptor (any class when empty)
  ArrayDataType = 15,  // dimension count and element in the descriptor
  ReferenceType = 16,  // a ByRef value of the element type
  PointerType = 17,    // pointer-sized internal value
  CStringType = 18,    // 18 to 23: parameter and result types of external declarations
  PStringType = 19,
  WindowPtrType = 20,
  PtrType = 21,
  OSTypeType = 22,
  ShortType = 23,
};

class IRDataType {
 public:
  IRDataType();
  IRDataType(SimpleDataType t);
  explicit IRDataType(string className);  // object of that class

  SimpleDataType GetMainType() const { return mainType; }
  // The element of an array or the referenced type of a reference; else the main type.
  SimpleDataType GetElementType() const;
  int GetDimensions() const;
  string GetClass() const;

  IRDataType AsArray(int dimensions) const;
  IRDataType AsReference() const;
  IRDataType AsElement() const;

  bool IsFloat() const { return mainType == SingleType || mainType == DoubleType; }
  int StorageSize() const { return mainType == DoubleType ? 8 : 4; }
  bool RefCounted() const {
    return mainType == StringType || mainType == ObjectType || mainType == ArrayDataType;
  }
  bool Null() const { return mainType == NullType; }

  string ToString() const;

  bool operator==(IRDataType const& other) const;
  bool operator!=(IRDataType const& other) const { return !(*this == other); }

  SimpleDataType mainType;
  SimpleDataType elementType;       // array element or referenced value; else NullType
  SimpleDataType innerElementType;  // element of a referenced array; else NullType
  uint8_t dims;                     // of an array, or of a referenced array
  string className;                 // of an object, or of the objects an array or reference holds
};

// A compile-time constant. It never records its own type: wherever one is stored, its type is
// stored beside it.
class IRValue {
 public:
  IRValue();

  static IRValue SInt32(long v);
  static IRValue Single(float v);
  static IRValue Double(double v);

  // Boolean, Integer, Color and label numbers live in the first four bytes.
  int32_t GetSInt32() const { return sint32; }
  float GetSingle() const { return single; }
  double GetDouble() const { return dbl; }

  string toString(IRDataType type) const;

  union {
    int32_t sint32;
    float single;
    double dbl;
    unsigned char bytes[8];
  };
  string text;  // of a String constant; empty for every other type
};

// All eight bytes zero and no text: Integer 0, Boolean false, Double 0.0.
extern const IRValue kIRZeroValue;

// A span of the program text; -1 marks a position that is not known. Lines count from 0.
struct SourceLocation {
  SourceLocation() : startLine(-1), startCol(-1), endLine(-1), endCol(-1) {}
  explicit SourceLocation(int line) : startLine(line), startCol(-1), endLine(line), endCol(-1) {}
  SourceLocation(int sl, int sc, int el, int ec) : startLine(sl), startCol(sc), endLine(el), endCol(ec) {}

  int32_t startLine;
  int32_t startCol;
  int32_t endLine;
  int32_t endCol;
};

// The span that covers both: earliest start, latest end (-1 compares as a plain number).
SourceLocation operator+(SourceLocation const& a, SourceLocation const& b);

// The lines of a program text, up to its NUL. Line breaks that end the text (line feeds, carriage
// returns) start no line of it: the engine ends every text with a line feed.
int ProgramLineCount(char const* text);

// A line past the program's last (its closing code, a request refused after the whole text was
// read) lies at the last one. With no count known (0) the line stays as it is.
int LineWithinProgram(int line, int lineCount);

#endif
