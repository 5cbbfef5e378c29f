/*
 * Checks the small value types of the model: data types, constant values and source spans, mostly
 * by running tables of cases through a loop. A data type is wrapped by AsArray and AsReference and
 * unwrapped one level at a time by AsElement, and the main type decides most answers about it. A
 * constant value does not know its own type, so printing one needs the type beside it. None of
 * these tests needs a compile context.
 */
#include <gtest/gtest.h>

#include <string>

#include "compiler/model/datatypes.h"
#include "tests/model/model_fixture.h"

namespace {

// Building a type from a string gives an object type of that class, whereas building it from a
// type code leaves the class name empty.
IRDataType Obj(const char* cls) { return IRDataType(string(cls)); }

struct SpellingCase {
  IRDataType type;
  const char* text;
};

// The text is for display and does not identify a type. A two-dimensional Integer array prints as
// Integer(), the same as one dimension would, a reference prints like the type it refers to, and
// codes without a spelling give Unknown Type instead of failing.
TEST(IRDataTypeTest, ToStringSpellsEveryCode) {
  const SpellingCase cases[] = {
      {IRDataType(), "Unknown Type"},
      {IRDataType(BooleanType), "Boolean"},
      {IRDataType(IntegerType), "Integer"},
      {IRDataType(static_cast<SimpleDataType>(7)), "Integer"},
      {IRDataType(SingleType), "Single"},
      {IRDataType(DoubleType), "Double"},
      {IRDataType(StringType), "String"},
      {IRDataType(ColorType), "Color"},
      {IRDataType(ObjectType), "Object"},
      {Obj("Variant"), "Variant"},
      {IRDataType(PointerType), "Unknown Type"},
      {IRDataType(CStringType), "CString"},
      {IRDataType(PStringType), "PString"},
      {IRDataType(WindowPtrType), "Window"},
      {IRDataType(PtrType), "Ptr"},
      {IRDataType(OSTypeType), "OSType"},
      {IRDataType(ShortType), "Short"},
      {IRDataType(static_cast<SimpleDataType>(3)), "Unknown Type"},
      {IRDataType(static_cast<SimpleDataType>(24)), "Unknown Type"},
      {IRDataType(IntegerType).AsArray(2), "Integer()"},
      {IRDataType(IntegerType).AsReference(), "Integer"},
      {Obj("Foo").AsArray(1).AsReference(), "Foo()"},
      {Obj("Shape").AsArray(3), "Shape()"},
  };
  for (const SpellingCase& c : cases) {
    EXPECT_EQ(Std(c.type.ToString()), c.text) << "main type " << c.type.GetMainType();
  }
}

TEST(IRDataTypeTest, ArrayOfReferenceShapes) {
  IRDataType array = IRDataType(IntegerType).AsArray(2);
  EXPECT_EQ(array.GetMainType(), ArrayDataType);
  EXPECT_EQ(array.GetElementType(), IntegerType);
  EXPECT_EQ(array.GetDimensions(), 2);
  IRDataType element = array.AsElement();
  EXPECT_EQ(element.GetMainType(), IntegerType);
  EXPECT_EQ(element.GetDimensions(), 0);

  // Object Foo, made an array of one dimension, then a reference.
  IRDataType ref = Obj("Foo").AsArray(1).AsReference();
  // Each wrap moves the codes one place inward. Foo starts as main type 14; AsArray makes it 15
  // with element 14; AsReference makes it 16 with element 15 and inner element 14. The dimension
  // count and class name stay where they are.
  EXPECT_EQ(ref.mainType, 16);
  EXPECT_EQ(ref.elementType, 15);
  EXPECT_EQ(ref.innerElementType, 14);
  EXPECT_EQ(ref.dims, 1);
  EXPECT_EQ(Std(ref.className), "Foo");
  EXPECT_EQ(ref.GetDimensions(), 1);
  // The class is stored but sits two levels down, so GetClass answers with an empty string. Unwrap
  // the reference with AsElement first, as below, to reach Foo. A reference straight to an object,
  // like Bar further down, does give its class.
  EXPECT_EQ(Std(ref.GetClass()), "");
  IRDataType referenced = ref.AsElement();
  EXPECT_EQ(referenced.GetMainType(), ArrayDataType);
  EXPECT_EQ(referenced.GetElementType(), ObjectType);
  EXPECT_EQ(referenced.GetDimensions(), 1);
  EXPECT_EQ(Std(referenced.GetClass()), "Foo");
  EXPECT_TRUE(referenced == Obj("Foo").AsArray(1));

  // A scalar has no parts: element NullType, no class, no dimensions.
  IRDataType scalar(DoubleType);
  EXPECT_TRUE(scalar.AsElement().Null());
  // For a scalar GetElementType returns the type itself, while AsElement gives the null type. A
  // result other than NullType from GetElementType is therefore no sign that the type is an array
  // or reference.
  EXPECT_EQ(scalar.GetElementType(), DoubleType);
  EXPECT_EQ(Std(scalar.GetClass()), "");
  EXPECT_EQ(scalar.GetDimensions(), 0);
  EXPECT_EQ(Std(Obj("Bar").AsReference().GetClass()), "Bar");

  // Eight bits of dimension count: 256 wraps to 0.
  EXPECT_EQ(IRDataType(IntegerType).AsArray(256).GetDimensions(), 0);
}

struct EqualityCase {
  IRDataType a, b;
  bool equal;
  const char* what;
};

// Equality looks only one level below the main type. A reference to a one-dimensional Integer
// array equals a reference to a three-dimensional Double array, since both refer to some array. To
// compare what references point to, compare their AsElement results.
TEST(IRDataTypeTest, Equality) {
  const EqualityCase cases[] = {
      {Obj("Foo"), Obj("foo"), true, "class names ignore case"},
      {Obj("Foo"), Obj("Bar"), false, "objects of different classes"},
      {Obj("Foo").AsArray(1), Obj("Bar").AsArray(1), false, "arrays of different classes"},
      {Obj("Foo").AsReference(), Obj("Bar").AsReference(), true, "ByRef compares element types only"},
      {IRDataType(IntegerType).AsArray(1), IRDataType(IntegerType).AsArray(2), false, "dimensions"},
      {IRDataType(IntegerType).AsArray(1), IRDataType(DoubleType).AsArray(1), false, "array elements"},
      {IRDataType(IntegerType).AsArray(1).AsReference(), IRDataType(DoubleType).AsArray(3).AsReference(),
       true, "references to arrays"},
      {IRDataType(IntegerType), IRDataType(IntegerType), true, "scalars"},
      {IRDataType(BooleanType), IRDataType(IntegerType), false, "main types"},
  };
  for (const EqualityCase& c : cases) {
    // Both operators are checked on each pair, so that a change to one that is not made to the
    // other shows up.
    EXPECT_EQ(c.a == c.b, c.equal) << c.what;
    EXPECT_EQ(c.a != c.b, !c.equal) << c.what;
  }
}

TEST(IRDataTypeTest, SizesAndFlags) {
  EXPECT_EQ(IRDataType(DoubleType).StorageSize(), 8);
  // The null type is in this list as well: it takes 4 bytes, not 0.
  for (SimpleDataType t : {BooleanType, IntegerType, SingleType, StringType, ObjectType, ShortType, NullType}) {
    EXPECT_EQ(IRDataType(t).StorageSize(), 4) << t;
  }
  // The size follows the outermost wrap, so a Double drops from 8 bytes to 4 once it is an array
  // or a reference.
  EXPECT_EQ(IRDataType(DoubleType).AsReference().StorageSize(), 4);
  EXPECT_EQ(IRDataType(DoubleType).AsArray(1).StorageSize(), 4);

  EXPECT_TRUE(IRDataType(StringType).RefCounted());
  EXPECT_TRUE(Obj("A").RefCounted());
  EXPECT_TRUE(IRDataType(IntegerType).AsArray(1).RefCounted());
  // Only the main type counts here. A reference to a String is not itself counted, although the
  // String it refers to is.
  EXPECT_FALSE(IRDataType(StringType).AsReference().RefCounted());
  EXPECT_FALSE(IRDataType(IntegerType).RefCounted());

  EXPECT_TRUE(IRDataType(SingleType).IsFloat());
  EXPECT_TRUE(IRDataType(DoubleType).IsFloat());
  EXPECT_FALSE(IRDataType(IntegerType).IsFloat());
  EXPECT_TRUE(IRDataType().Null());
}

// The type picks how the value is read. A Boolean of 2 prints False, so not every nonzero value is
// true; quotes inside a string are not escaped; an array prints a fixed word whatever its value;
// and types without a text form print nothing.
TEST(IRValueTest, ToStringByType) {
  IRValue text;
  // Strings are held in their own member beside the raw bytes, so this case is filled by hand
  // where the numeric ones use the factories.
  text.text = string("a\"b");
  struct {
    IRValue value;
    IRDataType type;
    const char* expect;
  } cases[] = {
      {IRValue::SInt32(-42), IRDataType(IntegerType), "-42"},
      {IRValue::SInt32(2), IRDataType(BooleanType), "False"},
      {IRValue::SInt32(1), IRDataType(BooleanType), "True"},
      {IRValue::Double(1.5), IRDataType(DoubleType), "1.5"},
      {IRValue::Single(0.25f), IRDataType(SingleType), "0.25"},
      {text, IRDataType(StringType), "\"a\"b\""},
      {IRValue::SInt32(3), IRDataType(IntegerType).AsArray(1), "<array>"},
      {IRValue::SInt32(7), IRDataType(IntegerType).AsReference(), "->7"},
      {IRValue::SInt32(7), IRDataType(ColorType), ""},
      {IRValue::SInt32(7), IRDataType(), ""},
  };
  for (auto& c : cases) EXPECT_EQ(Std(c.value.toString(c.type)), c.expect);
}

TEST(IRValueTest, FactoriesAndZero) {
  EXPECT_EQ(IRValue::SInt32(-5).GetSInt32(), -5);
  EXPECT_FLOAT_EQ(IRValue::Single(2.5f).GetSingle(), 2.5f);
  EXPECT_DOUBLE_EQ(IRValue::Double(-0.125).GetDouble(), -0.125);
  for (unsigned char byte : kIRZeroValue.bytes) EXPECT_EQ(byte, 0);
  EXPECT_EQ(kIRZeroValue.text.Length(), 0);

  IRValue a;
  a.text = string("shared");
  IRValue b = a;
  // Equal storage pointers show that copying a value shares its string and does not duplicate the
  // characters.
  EXPECT_EQ(b.text.Storage(), a.text.Storage());
}

// The braces give start line, start column, end line and end column, in that order.
struct SpanCase {
  SourceLocation a, b, expect;
};

// The sum takes the earlier start and the later end, each chosen by line first and by column only
// on equal lines. For 3:4 to 3:9 plus 2:7 to 2:8, the start comes from the second span and the end
// from the first, giving 2:7 to 3:9.
TEST(SourceLocationTest, CoveringSpan) {
  const SpanCase cases[] = {
      {{2, 5, 2, 9}, {2, 1, 4, 0}, {2, 1, 4, 0}},
      {{2, 5, 2, 9}, {2, 7, 2, 3}, {2, 5, 2, 9}},
      {{3, 4, 3, 9}, {3, 2, 5, 1}, {3, 2, 5, 1}},
      {{3, 4, 3, 9}, {2, 7, 2, 8}, {2, 7, 3, 9}},
      // An unknown start line (-1) always wins the start; an unknown end always loses the end.
      {SourceLocation(3), SourceLocation(), {-1, -1, 3, -1}},
  };
  for (const SpanCase& c : cases) {
    SourceLocation r = c.a + c.b;
    EXPECT_EQ(r.startLine, c.expect.startLine);
    EXPECT_EQ(r.startCol, c.expect.startCol);
    EXPECT_EQ(r.endLine, c.expect.endLine);
    EXPECT_EQ(r.endCol, c.expect.endCol);
  }
  SourceLocation none;
  EXPECT_EQ(none.startLine, -1);
  EXPECT_EQ(none.endCol, -1);
  // A location made from one number covers that line from start to end, with the columns left
  // unknown as -1.
  SourceLocation line(7);
  EXPECT_EQ(line.startLine, 7);
  EXPECT_EQ(line.endLine, 7);
  EXPECT_EQ(line.startCol, -1);
}

}  // namespace
