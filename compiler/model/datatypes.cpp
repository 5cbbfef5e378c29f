/*
 * Builds, reshapes, compares and prints the type descriptors and constants the compiler passes
 * around, and does the arithmetic on source spans and program lines. A descriptor is flat: the
 * outer type code sits in mainType, and each wrapping by AsArray or AsReference moves the codes
 * one field inward, which AsElement reverses. A constant is untyped storage, so printing one needs
 * the descriptor kept beside it.
 */
#include "compiler/model/datatypes.h"

#include <string.h>

#include "foundation/utility.h"

// The header's extern declaration gives this const external linkage; a namespace-scope const would
// otherwise be private to this file.
const IRValue kIRZeroValue;

IRDataType::IRDataType()
    : mainType(NullType), elementType(NullType), innerElementType(NullType), dims(0) {}

IRDataType::IRDataType(SimpleDataType t)
    : mainType(t), elementType(NullType), innerElementType(NullType), dims(0) {}

IRDataType::IRDataType(string name)
    : mainType(ObjectType), elementType(NullType), innerElementType(NullType), dims(0),
      className(name) {}

SimpleDataType IRDataType::GetElementType() const {
  // Peels one level only: for a reference to an Integer array this is ArrayDataType, and Integer
  // stays in innerElementType.
  if (mainType == ArrayDataType || mainType == ReferenceType) return elementType;
  return mainType;
}

int IRDataType::GetDimensions() const {
  if (mainType == ArrayDataType) return dims;
  if (mainType == ReferenceType && elementType == ArrayDataType) return dims;
  return 0;
}

string IRDataType::GetClass() const {
  // A reference to an array of objects has neither code in these two places: it answers empty.
  if (mainType == ObjectType || elementType == ObjectType) return className;
  return string();
}

IRDataType IRDataType::AsArray(int dimensions) const {
  IRDataType t(ArrayDataType);
  t.elementType = mainType;
  // Stored in one byte, so a count above 255 would not survive the cast.
  t.dims = static_cast<uint8_t>(dimensions);
  t.className = className;
  return t;
}

// Shifts the codes inward: a two-dimensional Integer array becomes ReferenceType, ArrayDataType,
// IntegerType with dims 2. There is no fourth field, so the descriptor being wrapped must not use
// innerElementType itself.
IRDataType IRDataType::AsReference() const {
  IRDataType t(ReferenceType);
  t.elementType = mainType;
  t.innerElementType = elementType;
  t.dims = dims;
  t.className = className;
  return t;
}

// Undoes one wrapping. A type that is neither array nor reference yields the null type.
IRDataType IRDataType::AsElement() const {
  IRDataType t;
  if (mainType == ArrayDataType || mainType == ReferenceType) {
    t.mainType = elementType;
    t.elementType = innerElementType;
    t.className = className;
    // A referenced array keeps its dimension count; an array's element has none.
    if (mainType == ReferenceType) t.dims = dims;
  }
  return t;
}

static const char* SimpleTypeName(SimpleDataType t) {
  switch (t) {
    case BooleanType: return "Boolean";
    case IntegerType:
    case SecondIntegerType: return "Integer";
    case SingleType: return "Single";
    case DoubleType: return "Double";
    case StringType: return "String";
    case ColorType: return "Color";
    case CStringType: return "CString";
    case PStringType: return "PString";
    case WindowPtrType: return "Window";
    case PtrType: return "Ptr";
    case OSTypeType: return "OSType";
    case ShortType: return "Short";
    default: return "Unknown Type";
  }
}

string IRDataType::ToString() const {
  switch (mainType) {
    // A reference prints as what it refers to, so a ByRef Integer array reads "Integer()", the
    // same as the array itself; the dimension count is not shown.
    case ReferenceType: return AsElement().ToString();
    case ArrayDataType: {
      string s = AsElement().ToString();
      s += "()";
      return s;
    }
    case ObjectType:
      if (className.Length() == 0) return string("Object");
      return className;
    default: return string(SimpleTypeName(mainType));
  }
}

bool IRDataType::operator==(IRDataType const& other) const {
  if (mainType != other.mainType) return false;
  switch (mainType) {
    case ArrayDataType:
      if (dims != other.dims || elementType != other.elementType) return false;
      // Class names matter only when the elements are objects; string equality ignores case.
      return elementType != ObjectType || className == other.className;
    case ReferenceType: return elementType == other.elementType;
    case ObjectType: return className == other.className;
    default: return true;
  }
}

IRValue::IRValue() {
  // The bytes carry no meaning until a factory fills them; zero keeps copies deterministic.
  memset(bytes, 0, sizeof bytes);
}

IRValue IRValue::SInt32(long v) {
  IRValue r;
  // Keeps the low 32 bits; the other four bytes stay zero from the constructor.
  r.sint32 = static_cast<int32_t>(v);
  return r;
}

IRValue IRValue::Single(float v) {
  IRValue r;
  r.single = v;
  return r;
}

IRValue IRValue::Double(double v) {
  IRValue r;
  r.dbl = v;
  return r;
}

string IRValue::toString(IRDataType type) const {
  switch (type.GetMainType()) {
    case IntegerType: return ultoa(sint32);
    case SingleType: return udtoa(static_cast<double>(single), false);
    case DoubleType: return udtoa(dbl, false);
    case BooleanType: return string(sint32 == 1 ? "True" : "False");
    case StringType: {
      // Dump text only: nothing inside is escaped.
      string s("\"");
      s += text;
      s += "\"";
      return s;
    }
    case ArrayDataType: return string("<array>");
    case ReferenceType: {
      string s("->");
      // The rebuilt type holds just the element code, which is enough here: a referenced array
      // prints "-><array>".
      s += toString(IRDataType(type.GetElementType()));
      return s;
    }
    default: return string();
  }
}

// Start and end are chosen independently, a column counting only within its line: 3:5 to 3:9
// joined with 2:8 to 3:4 gives 2:8 to 3:9.
SourceLocation operator+(SourceLocation const& a, SourceLocation const& b) {
  SourceLocation r;
  if (a.startLine == b.startLine) {
    r.startLine = a.startLine;
    r.startCol = a.startCol < b.startCol ? a.startCol : b.startCol;
  } else if (a.startLine < b.startLine) {
    r.startLine = a.startLine;
    r.startCol = a.startCol;
  } else {
    r.startLine = b.startLine;
    r.startCol = b.startCol;
  }
  if (a.endLine == b.endLine) {
    r.endLine = a.endLine;
    r.endCol = a.endCol > b.endCol ? a.endCol : b.endCol;
  } else if (a.endLine > b.endLine) {
    r.endLine = a.endLine;
    r.endCol = a.endCol;
  } else {
    r.endLine = b.endLine;
    r.endCol = b.endCol;
  }
  return r;
}

int ProgramLineCount(char const* text) {
  if (!text) return 0;
  // The lines up to the last that holds more than line ends.
  long end = static_cast<long>(strlen(text));
  while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
  // For "a\nb\n\n" the trim leaves end at 3, with one line feed before it, hence 2 lines. Empty
  // text, or nothing but line breaks, gives 0.
  return end > 0 ? static_cast<int>(CountLineFeeds(text, end)) + 1 : 0;
}

int LineWithinProgram(int line, int lineCount) { return lineCount > 0 && line >= lineCount ? lineCount - 1 : line; }
