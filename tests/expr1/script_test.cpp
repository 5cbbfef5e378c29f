// Scripts compiled by the engine and run inside our host: what the operators, conversions, calls
// and lookups compute at run time, read back through Print.
#include "tests/support/ScriptHarness.h"

namespace {

using namespace scripttest;

// One complete program with the output it must produce. The text is compiled as it stands, so a
// row has to declare whatever it uses.
struct Script {
  const char* what;
  const char* text;
  // The printed lines in order, compared exactly. A branch that must not be taken prints "no" or
  // "gt", so taking it shows up as an extra line.
  Lines printed;
};

class ExpressionScript : public ScriptTest, public ::testing::WithParamInterface<Script> {};

// The checks run from cause to effect: compile errors, routines without an implementation, runtime
// errors, then the output. They are non-fatal, so one run of a row shows how far the script got.
TEST_P(ExpressionScript, PrintsWhatTheExpressionsCompute) {
  Script const& s = GetParam();
  EXPECT_EQ(Run(s.text), 2) << s.what;
  EXPECT_TRUE(gCompileCodes.empty()) << s.what << ": first error " << (gCompileCodes.empty() ? 0 : gCompileCodes[0]);
  // The index 0 is read only if the expectation fails, because gtest evaluates the streamed
  // message on failure alone; the trace then has an entry.
  EXPECT_TRUE(MissingRoutineTrace().empty()) << s.what << ": reaches " << MissingRoutineTrace()[0];
  EXPECT_TRUE(gRuntimeErrors.empty()) << s.what;
  EXPECT_EQ(gPrinted, s.printed) << s.what;
}

const Script kScripts[] = {
    {"Integer arithmetic wraps around",
     "Dim a As Integer = 2147483647\nDim m As Integer = 65536\na = a + 1\nPrint Str(a)\nPrint Str(m * m)\n"
     "a = -2147483647 - 1\nPrint Str(a - 1)\n",
     {"-2147483648", "0", "2147483647"}},
    {"division and modulo keep the dividend's sign",
     "Dim a As Integer = -7\nDim b As Integer = 2\nDim z As Integer\n"
     "Print Str(a \\ b)\nPrint Str(a Mod b)\nPrint Str(7 Mod (0 - 2))\nPrint Str(a / b)\n"
     "Print Str(a \\ z)\nPrint Str(a Mod z)\n",
     {"-3", "-1", "1", "-3.5", "0", "-7"}},
    {"Double and Single arithmetic",
     "Dim d As Double = 7\nDim s As Single = 1.5\nDim i As Integer = 2\n"
     "Print Str(d / 2)\nPrint Str(s * i)\nPrint Str(d - s)\nPrint Str(-d)\nPrint Str(i ^ 10)\nPrint Str(d \\ 2)\n",
     {"3.5", "3", "5.5", "-7", "1024", "3"}},
    {"comparisons",
     "Dim a As Integer = 3\nDim b As Integer = 5\nDim d As Double = 2.5\n"
     "If a < b Then Print \"lt\"\nIf a > b Then Print \"gt\"\nIf b >= 5 Then Print \"ge\"\n"
     "If a <> b Then Print \"ne\"\nIf d < a Then Print \"mixed\"\nIf Not (a = b) Then Print \"not\"\n",
     {"lt", "ge", "ne", "mixed", "not"}},
    {"String concatenation and comparison ignoring case",
     "Dim s As String = \"Ab\"\nDim t As String = \"abc\"\ns = s + \"cD\"\nPrint s\n"
     "If t = \"ABC\" Then Print \"same\"\nIf t < \"ABD\" Then Print \"before\"\nIf t > \"AB\" Then Print \"after\"\n"
     "Print s + \" \" + t\n",
     {"AbcD", "same", "before", "after", "AbcD abc"}},
    {"And and Or leave the right operand alone when the left decides",
     "Function Side(v As Boolean) As Boolean\nPrint \"side\"\nReturn v\nEnd Function\n"
     "Dim f As Boolean\nDim t As Boolean = True\n"
     "If f And Side(True) Then Print \"no\"\nIf t Or Side(False) Then Print \"or\"\n"
     "If t And Side(True) Then Print \"and\"\nIf False Or Side(False) Then Print \"no\"\n",
     {"or", "side", "and", "side"}},
    {"calls with defaults",
     "Sub M(a As Integer, Optional b As Integer = 5, Optional c As Integer = 7)\nPrint Str(a * 100 + b * 10 + c)\nEnd Sub\n"
     "M 1\nM(1, 2)\nM 1, 2, 3\n",
     {"157", "127", "123"}},
    {"ByRef parameters change the caller's variable",
     "Sub Bump(ByRef n As Integer)\nn = n + 1\nEnd Sub\nSub Twice(ByRef n As Integer)\nBump n\nBump n\nEnd Sub\n"
     "Dim i As Integer\nBump i\nTwice i\nPrint Str(i)\n",
     {"3"}},
    {"ParamArray, and an Optional before it",
     "Function Sum(ParamArray r As Integer) As Integer\nDim t, k As Integer\nFor k = 0 To Ubound(r)\nt = t + r(k)\nNext\nReturn t\nEnd Function\n"
     "Function O(a As Integer, Optional b As Integer = 5, ParamArray r As Integer) As Integer\n"
     "Return a * 100 + b * 10 + Ubound(r) + 1\nEnd Function\n"
     "Print Str(Sum(1, 2, 3))\nPrint Str(Sum())\nPrint Str(O(1))\nPrint Str(O(1, 2, 3, 4))\n",
     {"6", "0", "150", "122"}},
    {"overloads by argument type",
     "Function F(x As Integer) As String\nReturn \"int\"\nEnd Function\n"
     "Function F(x As Double) As String\nReturn \"double\"\nEnd Function\n"
     "Function F(x As String) As String\nReturn \"string\"\nEnd Function\n"
     "Dim d As Double\nPrint F(1)\nPrint F(d)\nPrint F(\"s\")\n",
     {"int", "double", "string"}},
    {"constants and module properties",
     "Const K = 6\nConst Name = \"six\"\nDim total As Integer\n"
     "Sub AddK()\ntotal = total + K\nEnd Sub\nAddK\nAddK\nPrint Str(total)\nPrint Name\n",
     {"12", "six"}},
    {"Variants round-trip basic values",
     "Dim v As Variant = 5\nDim i As Integer\nDim s As String\nDim d As Double\nDim b As Boolean\n"
     "i = v\nPrint Str(i + 1)\nv = \"text\"\ns = v\nPrint s\n"
     "v = 2.5\nd = v\nPrint Str(d * 2)\nv = True\nb = v\nIf b Then Print \"true\"\n",
     {"6", "text", "5", "true"}},
    {"results of calls feed operators, right operand first",
     "Dim order As String\nFunction Tag(t As String, v As Integer) As Integer\norder = order + t\nReturn v\nEnd Function\n"
     "Print Str(Tag(\"a\", 10) - Tag(\"b\", 3))\nPrint order\norder = \"\"\n"
     "If Tag(\"a\", 1) > Tag(\"b\", 2) Then Print \"no\"\nPrint order\norder = \"\"\n"
     "Print Str(Tag(\"a\", 1) + Tag(\"b\", 2) * Tag(\"c\", 3))\nPrint order\n",
     {"7", "ba", "ab", "7", "cba"}},
};

// Each row becomes a test of its own, identified by its index in kScripts; the messages stream the
// row's description so that a failure can be matched to its script. A new row needs no other
// registration.
INSTANTIATE_TEST_SUITE_P(Scripts, ExpressionScript, ::testing::ValuesIn(kScripts));

}  // namespace
