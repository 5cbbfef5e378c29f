// Scripts compiled by the engine and run inside our host: what arrays, their members, colors and
// Variants give at run time, read back through Print, and the exceptions they raise.
#include "tests/support/ScriptHarness.h"

namespace {

using namespace scripttest;

// Each row is a complete script with the output and the exception it should give. The single
// parameterized test compiles and runs it through the harness, then checks how the run ended, that
// it compiled without errors, that it reached no missing routine, and finally the recorded
// exceptions and printed lines. The harness leaves its findings in globals, so they describe the
// run just made and are read only after Run returns.
struct Script {
  const char* what;
  const char* text;
  // One entry for each Print, in order. A script that ends in an exception still lists what it
  // printed before that point: the Pop row expects "before" and never "after".
  Lines printed;
  Lines raised;  // the class of the exception that ended the run, if one did
};

class MemberScript : public ScriptTest, public ::testing::WithParamInterface<Script> {};

TEST_P(MemberScript, PrintsWhatTheMembersGive) {
  // The same row supplies both the expected end code and the expected exception, so a row with an
  // empty raised list must also end normally.
  Script const& s = GetParam();
  // 2: the run ended normally; 3: an exception ended it.
  EXPECT_EQ(Run(s.text), s.raised.empty() ? 2 : 3) << s.what;
  EXPECT_TRUE(gCompileCodes.empty()) << s.what << ": first error " << (gCompileCodes.empty() ? 0 : gCompileCodes[0]);
  // The message is evaluated only when the check fails, so the trace has a first element whenever
  // it is indexed.
  EXPECT_TRUE(MissingRoutineTrace().empty()) << s.what << ": reaches " << MissingRoutineTrace()[0];
  // An exception the script catches itself does not belong here: the nil array row raises twice,
  // handles both, and expects an empty list.
  EXPECT_EQ(gRuntimeErrors, s.raised) << s.what;
  // The whole list is compared, so a missing, extra or reordered line fails the row.
  EXPECT_EQ(gPrinted, s.printed) << s.what;
}

// Rows often join several results into one line. In the first, the sorted array 1, 2, 3, 9 loses
// its last element; IndexOf then gives 1, -1 and -1, printed as "1-1-1". Pop takes the 3 before
// Ubound is read, and the 1 left as upper bound makes "31". In the Redim row, 7 and 4 survive the
// growth and the new element is 0, hence "740". The shuffle rows check sums, since the order is
// random: 0 to 9 gives 45 and 0 to 11 gives 66.
const Script kScripts[] = {
    {"Integer array members",
     "Dim a(-1) As Integer\na.Append(3)\na.append(1)\na.APPEND(2)\na.Insert(0, 9)\nPrint Str(Ubound(a))\n"
     "a.Sort()\nPrint Str(a(0)) + Str(a(1)) + Str(a(2)) + Str(a(3))\na.Remove(3)\n"
     "Print Str(a.IndexOf(2)) + Str(a.IndexOf(9)) + Str(a.IndexOf(1, 1))\nPrint Str(a.Pop()) + Str(Ubound(a))\n",
     {"3", "1239", "1-1-1", "31"}, {}},
    {"Single, Double and String arrays",
     "Dim s(1) As Single\nDim d(-1) As Double\nDim t(-1) As String\nDim p As String\n"
     "s(0) = 1.5\ns.Append(2)\nPrint Str(s(0) + s(2))\n"
     "d.Append(0.25)\nd.Insert(0, 4)\nPrint Str(d(0) * d(1))\n"
     "t.Append(\"pear\")\nt.Append(\"Apple\")\nt.Append(\"fig\")\nt.Sort()\n"
     "Print t(0) + \" \" + t(1) + \" \" + t(2)\nPrint Str(t.IndexOf(\"FIG\"))\n"
     "p = t.Pop()\np = t.Pop()\nPrint p + Str(Ubound(t))\n",
     {"3.5", "1", "Apple fig pear", "1", "fig0"}, {}},
    {"Shuffle keeps every element, in two dimensions too",
     "Dim a(9) As Integer\nDim m(2, 3) As Integer\nDim i, j, s As Integer\n"
     "For i = 0 To 9\na(i) = i\nNext\na.Shuffle()\nFor i = 0 To 9\ns = s + a(i)\nNext\nPrint Str(s)\n"
     "s = 0\nFor i = 0 To 2\nFor j = 0 To 3\nm(i, j) = i * 4 + j\nNext\nNext\nm.Shuffle()\n"
     "For i = 0 To 2\nFor j = 0 To 3\ns = s + m(i, j)\nNext\nNext\nPrint Str(s)\n",
     {"45", "66"}, {}},
    {"two dimensions and Redim keeping what fits",
     "Dim m(1, 2) As Integer\nDim a(3) As Integer\n"
     "m(1, 2) = 7\nm(0, 1) = 4\nRedim m(2, 2)\nPrint Str(m(1, 2)) + Str(m(0, 1)) + Str(m(2, 2))\n"
     "a(1) = 5\na(3) = 6\nRedim a(1)\nPrint Str(Ubound(a)) + Str(a(1))\n",
     {"740", "15"}, {}},
    {"array literals",
     "Dim a() As Integer = Array(4, 5, 6)\nDim d() As Double = Array(1, 2.5)\nPrint Str(a(2)) + Str(Ubound(a))\n"
     "Print Str(d(0) + d(1))\n",
     {"62", "3.5"}, {}},
    {"color members",
     "Dim c As Color = &c10FF00\nDim g As Color = &c00FF00\n"
     "Print Str(c.Red) + \" \" + Str(c.Green) + \" \" + Str(c.Blue)\nPrint Str(c.Magenta) + \" \" + Str(c.Value)\nPrint Str(g.Cyan) + \" \" + Str(g.Hue)\n",
     {"16 255 0", "0 1", "1 0.333333333333333"}, {}},
    {"Variants round-trip the basic types",
     "Dim v As Variant\nDim i As Integer\nDim d As Double\nDim s As String\nDim b As Boolean\nDim c As Color\n"
     "v = 42\ni = v\nv = 2.5\nd = v\nv = \"text\"\ns = v\nv = True\nb = v\nv = &c010203\nc = v\n"
     "Print Str(i) + \" \" + Str(d) + \" \" + s\nIf b Then Print \"true\"\nPrint Str(c.Blue)\n",
     {"42 2.5 text", "true", "3"}, {}},
    {"Pop on an empty array raises from the checked Get",
     "Dim a(-1) As Integer\nDim x As Integer\nPrint \"before\"\nx = a.Pop()\nPrint \"after\"\n",
     {"before"}, {"OutOfBoundsException"}},
    {"an element outside the bounds raises",
     "Dim a(2) As Integer\nPrint Str(a(3))\n", {}, {"OutOfBoundsException"}},
    // Caught by its class here: left uncaught, the run reports it to the host as RuntimeException.
    {"a nil array (a function result never set) raises NilObjectException instead of being read",
     "Function Missing() As Integer()\nEnd Function\nDim a() As Integer\na = Missing()\n"
     "Try\na.Append(1)\nPrint \"read\"\nCatch e As NilObjectException\nPrint \"nil\"\nEnd Try\n"
     "Try\nPrint Str(a.Pop())\nCatch e As NilObjectException\nPrint \"nil\"\nEnd Try\n",
     {"nil", "nil"}, {}},
    {"constructors chosen up the class chain, Super calls and class constants",
     "Class A\n  Const Kind = 7\n  Dim n As Integer\n"
     "  Sub Constructor(v As Integer)\n    n = v\n    Print \"A\" + Str(v)\n  End Sub\n"
     "  Function Describe() As String\n    Return \"A\" + Str(n)\n  End Function\nEnd Class\n"
     "Class B\n  Inherits A\n"
     "  Sub B(x As Integer, y As Integer)\n    n = x * 10 + y\n    Print \"B\"\n  End Sub\n"
     "  Function Describe() As String\n    Return \"B:\" + Super.Describe() + \" \" + A.Describe()\n  End Function\nEnd Class\n"
     "Dim one As B = New B(3)\nDim two As A = New B(1, 2)\n"
     "Print one.Describe()\nPrint two.Describe()\nPrint Str(A.Kind)\n",
     {"A3", "B", "B:A3 A3", "B:A12 A12", "7"}, {}},
    {"operator methods, their Right forms, Compare and Negate",
     "Class V\n  Dim x As Integer\n  Sub Constructor(v As Integer)\n    x = v\n  End Sub\n"
     "  Function Operator_Add(o As V) As V\n    Return New V(x + o.x)\n  End Function\n"
     "  Function Operator_AddRight(i As Integer) As V\n    Return New V(x + i * 10)\n  End Function\n"
     "  Function Operator_Compare(o As V) As Integer\n    Return x - o.x\n  End Function\n"
     "  Function Operator_Negate() As V\n    Return New V(0 - x)\n  End Function\nEnd Class\n"
     "Dim a As V = New V(1)\nDim b As V = New V(2)\nDim c As V\nDim n As V\n"
     "c = a + b\nPrint Str(c.x)\nc = 1 + a\nPrint Str(c.x)\nc = -b\nPrint Str(c.x)\n"
     "If a < b Then Print \"lt\"\nIf b >= a Then Print \"ge\"\nIf a = New V(1) Then Print \"eq\"\n"
     "If n = a Then Print \"nil eq\"\nIf n <> a Then Print \"nil ne\"\n",
     {"3", "11", "-2", "lt", "ge", "eq", "nil ne"}, {}},
    {"IsA, Is and casts; a failed cast gives nil and IllegalCastException",
     "Class A\nEnd Class\nClass B\n  Inherits A\nEnd Class\nClass C\nEnd Class\n"
     "Dim o As Object = New B\nDim x As A\nDim y As C\n"
     "If o IsA A Then Print \"isa A\"\nIf o IsA C Then Print \"isa C\"\n"
     "x = A(o)\nIf x Is o Then Print \"same\"\n"
     "Try\ny = C(o)\nPrint \"cast\"\nCatch e As IllegalCastException\nPrint \"illegal\"\nEnd Try\n"
     "If y Is Nil Then Print \"nil\"\n",
     {"isa A", "same", "illegal", "nil"}, {}},
    {"a Variant holding an object converts back to its class",
     "Class Box\n  Dim w As Integer\nEnd Class\n"
     "Dim v As Variant\nDim b As Box = New Box\nDim back As Box\nDim again As Box\n"
     "b.w = 9\nv = b\nback = v\nagain = Box(v)\nPrint Str(back.w + again.w)\nIf back Is b Then Print \"same\"\n",
     {"18", "same"}, {}},
    {"Operator_Convert in both forms",
     "Class Money\n  Dim cents As Integer\n"
     "  Sub Operator_Convert(dollars As Integer)\n    cents = dollars * 100\n  End Sub\n"
     "  Function Operator_Convert() As String\n    Return Str(cents \\ 100) + \" dollars\"\n  End Function\nEnd Class\n"
     "Dim m As Money\nDim s As String\nm = 12\nPrint Str(m.cents)\ns = m\nPrint s\n",
     {"1200", "12 dollars"}, {}},
    {"member lookup: instance methods and properties, module members, Operator_Lookup and extensions",
     "Module Tools\n  Const Size = 3\n  Function Twice(x As Integer) As Integer\n    Return x * 2\n  End Function\nEnd Module\n"
     "Class Bag\n  Dim seen As String\n"
     "  Function Operator_Lookup(name As String) As Integer\n    seen = seen + name\n    Return 5\n  End Function\n"
     "End Class\n"
     "Function Plus1(Extends i As Integer) As Integer\n  Return i + 1\nEnd Function\n"
     "Dim g As Bag = New Bag\nDim n As Integer = 4\n"
     "Print Str(Tools.Twice(Tools.Size))\nPrint Str(g.Anything)\nPrint Str(g.xy)\nPrint g.seen\nPrint Str(n.Plus1)\n",
     {"6", "5", "5", "Anythingxy", "5"}, {}},
};

// The class rows depend on which method is chosen. New B(3) fits only the inherited one-argument
// constructor and prints "A3", while New B(1, 2) runs B's own and sets n to 12; Describe on the
// variable typed A still reaches B's override. With a.x = 1, 1 + a goes through the Right form and
// gives 1 + 1 * 10 = 11. A nil operand compares as unequal without raising. In the lookup row each
// unknown member adds its name to seen, so two reads leave "Anythingxy".
INSTANTIATE_TEST_SUITE_P(Scripts, MemberScript, ::testing::ValuesIn(kScripts));

}  // namespace
