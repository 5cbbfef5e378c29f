#include <gtest/gtest.h>

#include "compiler/model/NameMangler.h"
#include "tests/model/model_fixture.h"

namespace {

IRDataType Obj(const char* cls) { return IRDataType(string(cls)); }

TEST(NameManglerTest, TypeCodes) {
  struct {
    IRDataType type;
    const char* code;
  } cases[] = {
      {IRDataType(BooleanType), "b"},
      {IRDataType(IntegerType), "i"},
      {IRDataType(SingleType), "f"},
      {IRDataType(DoubleType), "d"},
      {IRDataType(StringType), "s"},
      {IRDataType(ColorType), "c"},
      {IRDataType(PointerType), "x"},
      {Obj("Shape"), "o<Shape>"},
      {IRDataType(ObjectType), "o<Object>"},
      {IRDataType(IntegerType).AsReference(), "&i"},
      {IRDataType(SingleType).AsArray(1), "Af"},
      {IRDataType(StringType).AsArray(1).AsReference(), "&As"},
      {Obj("Shape").AsArray(1), "Ao<Shape>"},
      {IRDataType(IntegerType).AsArray(1), "Ai"},
      {IRDataType(IntegerType).AsArray(2), "Ai"},
      {IRDataType(IntegerType).AsArray(3).AsReference(), "&Ai"},
      {IRDataType(CStringType), ""},
      {IRDataType(ShortType), ""},
      {IRDataType(static_cast<SimpleDataType>(7)), ""},
      {IRDataType(), ""},
      {IRDataType(IntegerType).AsReference().AsReference(), "&"},  // a second reference: no code
      {Obj("shape"), "o<shape>"},  // the stored letter case
  };
  for (auto& c : cases) EXPECT_EQ(Std(TypeCode(c.type)), c.code) << c.code;
}

TEST(NameManglerTest, Descriptions) {
  struct {
    string result;
    const char* expect;
  } cases[] = {
      {AddParameterDescriptionToName(string("Area"), IRDataType(IntegerType)), "Area%%i"},
      {AddParameterDescriptionToName(string("Area%%i"), IRDataType(StringType)), "Area%%is"},
      {AddParameterDescriptionToName(string("F"), IRDataType()), "F%%"},
      {AddParameterDescriptionToName(string(""), IRDataType(IntegerType)), "%%i"},
      {AddReturnTypeDescriptionToName(string("Area%%i"), IRDataType(DoubleType)), "Area%d%i"},
      {AddReturnTypeDescriptionToName(string("Area"), IRDataType(DoubleType)), "Area%d%"},
      {AddReturnTypeDescriptionToName(string("Area"), IRDataType()), "Area%%"},
      {AddReturnTypeDescriptionToName(string("Area%%i"), IRDataType()), "Area%%i"},
      {AddReturnTypeDescriptionToName(string("A%%i%x"), IRDataType(StringType)), "A%s%i%x"},
      {AddReturnTypeDescriptionToName(string("%%i"), IRDataType(StringType)), "%%i%s%"},
      {AddReturnTypeDescriptionToName(string(""), IRDataType(BooleanType)), "%b%"},
      {QualifyName(string("Shape"), string("Area")), "Shape.Area"},
      {QualifyName(string(""), string("Area")), "Area"},
      {QualifyName(string(""), string("")), ""},
      {MakeDestructorBaseName(string("Shape")), "~Shape"},
      {AddInterfaceToClassName(string("Shape"), string("Drawable")), "Shape:Drawable"},
  };
  for (auto& c : cases) EXPECT_EQ(Std(c.result), c.expect);
}

TEST(NameManglerTest, Designators) {
  struct {
    string result;
    const char* expect;
  } cases[] = {
      {AddDesignatorToName(string("A.B.C%%i"), string("=")), "A.B.=C%%i"},
      {AddAssignsDesignatorToName(string("Shape.Width%%o<Shape>i")), "Shape.=Width%%o<Shape>i"},
      {AddEventDesignatorToName(string("Form.Click%%o<Form>"), string("Button1")),
       "Form.Button1#Click%%o<Form>"},
      {AddEventDesignatorToName(string("Form.Click%%o<Form>")), "Form.#Click%%o<Form>"},
      {AddEventDesignatorToName(string("Click")), "#Click"},
      {AddExtendsDesignatorToName(string("Grow%%o<Shape>")), "$Grow%%o<Shape>"},
      // A later designator stands before an earlier one.
      {AddAssignsDesignatorToName(AddExtendsDesignatorToName(string("Grow%%o<Shape>"))),
       "=$Grow%%o<Shape>"},
      {AddDesignatorToName(string(""), string("=")), "="},
  };
  for (auto& c : cases) EXPECT_EQ(Std(c.result), c.expect);
}

TEST(NameManglerTest, MethodLinkNamesAsThePreScanBuildsThem) {
  // Class Shape, Function Area(scale As Double) As Double.
  string name = QualifyName(string("Shape"), string("Area"));
  name = AddParameterDescriptionToName(name, Obj("Shape"));
  EXPECT_EQ(Std(name), "Shape.Area%%o<Shape>");
  name = AddParameterDescriptionToName(name, IRDataType(DoubleType));
  name = AddReturnTypeDescriptionToName(name, IRDataType(DoubleType));
  EXPECT_EQ(Std(name), "Shape.Area%d%o<Shape>d");

  // The same function at the top level.
  name = AddParameterDescriptionToName(string("Area"), IRDataType(DoubleType));
  EXPECT_EQ(Std(AddReturnTypeDescriptionToName(name, IRDataType(DoubleType))), "Area%d%d");

  // Sub Caption(v As String, Assigns s As String).
  name = AddParameterDescriptionToName(string("Caption"), IRDataType(StringType));
  name = AddParameterDescriptionToName(name, IRDataType(StringType));
  name = AddAssignsDesignatorToName(name);
  EXPECT_EQ(Std(name), "=Caption%%ss");
}

}  // namespace
