// Generated code that runs: hand-built three-address code goes through CGIA32, its imports are
// filled by the test patcher, it is copied into executable memory and called as a C function.
// Expected values are those of the language (wrap-around Integer arithmetic, signed division that
// never faults, x87 compares with NaN, truncating conversion).
#include <gtest/gtest.h>

#include <cfenv>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "TacBuilder.h"
#include "TestPatcher.h"

namespace {

// Serves as an operand in the compare tables and not as an expected result, because EXPECT_EQ
// fails when both sides are NaN.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Generates and links the builder's code; the function "f" is the one to call.
class Program {
 public:
  // Builder and patcher share one object because the linked code lives in the patcher's memory. A
  // pointer obtained from Link is good only while its Program is in scope.
  TacBuilder t;
  TestPatcher patcher;

  // Turns the lines collected in t into a callable pointer, or returns nullptr. Link returns a
  // value, so it cannot use the ASSERT macros, which need a void function. It records failures
  // with EXPECT instead, and the caller has to stop with ASSERT_TRUE(f) before calling through the
  // pointer.
  template <class Fn>
  Fn Link() {
    Ref<CodeModule> module = t.Generate();
    EXPECT_TRUE(module) << "generation failed";
    // Checked apart from the module: an error reported to the delegate fails the test even when a
    // module came back and the code goes on to run.
    EXPECT_TRUE(t.delegate.errors.empty());
    // EXPECT_TRUE does not leave the function, so a null module must be turned away here before
    // the patcher gets it.
    if (!module) return nullptr;
    bool linked = patcher.Link(module);
    EXPECT_TRUE(linked) << "no target for " << patcher.missing;
    if (!linked) return nullptr;
    EXPECT_TRUE(patcher.memory.IsExecutable());
    // Nothing compares Fn with the generated code. The test must choose a signature whose
    // parameters match its GetParam lines and whose result type matches its PutRetval operand.
    return reinterpret_cast<Fn>(patcher.Function("f"));
  }
};

// Reads the x87 control word, which holds the rounding mode. The asm is volatile so that a read
// before a call and a read after it stay two reads; merged into one, the two values would be equal
// whatever the call did.
uint16_t X87ControlWord() {
  uint16_t cw;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  return cw;
}

// ---- Integer operators: f(a, b) = a op b

struct IntRow {
  TacOpcode op;
  // For the compare opcodes expected is the Boolean result, 0 or 1.
  int a, b, expected;
};

// The DivI and ModI rows keep (a / b) * b + a mod b == a, also in the odd cases. For -7 and 2 that
// is -3 * 2 + -1 = -7, for 7 and 0 it is 0 * 0 + 7 = 7, and for INT_MIN and -1 the product wraps
// back to INT_MIN and the remainder is 0.
const IntRow kIntRows[] = {
    {AddI, INT_MAX, 1, INT_MIN},  // 32-bit wrap-around
    {AddI, -5, 3, -2},
    {SubI, INT_MIN, 1, INT_MAX},
    {SubI, 3, 5, -2},
    {MulI, 65536, 65536, 0},
    {MulI, -3, 7, -21},
    {DivI, 7, 2, 3},
    {DivI, -7, 2, -3},
    {DivI, 7, -2, -3},
    {DivI, 7, 0, 0},  // a zero divisor gives 0
    {DivI, INT_MIN, -1, INT_MIN},  // would fault the host in idiv
    {DivI, INT_MIN, 1, INT_MIN},
    {DivI, 5, -1, -5},
    {ModI, 7, -2, 1},  // the remainder has the dividend's sign
    {ModI, -7, 2, -1},
    {ModI, 7, 0, 7},  // a zero divisor gives the dividend
    {ModI, INT_MIN, -1, 0},
    {ModI, -7, -1, 0},
    {ModI, 7, 3, 1},
    {EQI, 4, 4, 1},
    {EQI, 4, 5, 0},
    {NEI, 4, 5, 1},
    {NEI, 4, 4, 0},
    {LTI, -1, 1, 1},  // signed
    {LTI, 1, -1, 0},
    {LTI, 2, 2, 0},
    {LEI, 2, 2, 1},
    {LEI, INT_MIN, INT_MAX, 1},
    {LEI, 3, 2, 0},
};

// Builds one function per row. The operands arrive as parameters, so the generator cannot work the
// result out beforehand and the operator has to run.
TEST(CGIA32Run, IntegerOperators) {
  for (const IntRow& row : kIntRows) {
    SCOPED_TRACE(std::string(kOpMnemonics[row.op]) + " " + std::to_string(row.a) + ", " +
                 std::to_string(row.b));
    // A new builder for each row keeps f down to one operator and gives it a label of its own;
    // lines added to a used builder would follow the earlier f.
    Program p;
    TacBuilder& t = p.t;
    t.BeginMethod("f");
    TacAddr const* a = t.Local(IntegerType);
    TacAddr const* b = t.Local(IntegerType);
    // Rests on the order of the TacOpcode enumerators: the arithmetic opcodes of the table must
    // lie below EQD and the Integer compares at or above it. An opcode inserted on the wrong side
    // would give its result variable the wrong type.
    TacAddr const* r = t.Local(row.op >= EQD ? BooleanType : IntegerType);
    // GetParam lines take the parameters from last to first, so b is read before a although the
    // call is f(a, b). Exchanging the two lines would make SubI of 3 and 5 return 2 instead of -2.
    t.Line(GetParam, nullptr, nullptr, b);
    t.Line(GetParam, nullptr, nullptr, a);
    t.Line(row.op, a, b, r);
    t.Line(PutRetval, r);
    t.Line(Return);
    auto f = p.Link<int (*)(int, int)>();
    ASSERT_TRUE(f);
    EXPECT_EQ(row.expected, f(row.a, row.b));
  }
}

// ---- Comparisons that jump themselves: f(a, b) = 1 when the jump on the comparison is taken

// The four jumps the front end puts on a Boolean: taken when the comparison is whenTrue.
struct JumpForm {
  // op and k form the line "op c, k, label", with c the result of the comparison. whenTrue is the
  // value of c for which that jump is taken.
  TacOpcode op;
  bool k;
  bool whenTrue;
};
// For example, IfNEI with false jumps when c differs from false, thus when the comparison holds;
// IfNEI with true jumps when it does not. The four forms give two ways to jump on each outcome.
const JumpForm kJumpForms[] = {
    {IfNEI, false, true}, {IfEQI, false, false}, {IfEQI, true, true}, {IfNEI, true, false}};

// Operands: both parameters, or one of them the constant of the row.
enum Operands { kBothVariables, kConstantSecond, kConstantFirst };

// holds says whether the comparison itself is true. Whether the jump is taken also depends on the
// form and is worked out where the result is checked.
struct FusedIntRow {
  TacOpcode op;
  int a, b;
  bool holds;
};

// The pairs 127, 128 and -129, -128 lie across the ends of the range -128 to 127 that an IA-32
// compare can encode as a sign-extended byte. With a constant operand they call for both the short
// and the long immediate.
const FusedIntRow kFusedIntRows[] = {
    {EQI, 4, 4, true},        {EQI, 4, 5, false},        {NEI, 4, 5, true},
    {NEI, -4, -4, false},     {LTI, -1, 1, true},        {LTI, 1, -1, false},
    {LTI, 2, 2, false},       {LTI, INT_MIN, 0, true},   {LEI, 2, 2, true},
    {LEI, 3, 2, false},       {LEI, INT_MIN, INT_MAX, true}, {LTI, 127, 128, true},
    {LTI, -129, -128, true},  {LEI, 100000, 99999, false}, {EQI, 0, 0, true},
    {NEI, 0, 7, true},        {LTI, 0, -7, false},       {LEI, -7, 0, true},
};

// Runs every row with each jump form and each placement of the constant: 18 rows, 4 forms and 3
// placements make 216 generated functions.
TEST(CGIA32Run, IntegerComparisonsJumpThemselves) {
  for (const FusedIntRow& row : kFusedIntRows) {
    for (const JumpForm& form : kJumpForms) {
      for (Operands operands : {kBothVariables, kConstantSecond, kConstantFirst}) {
        SCOPED_TRACE(std::string(kOpMnemonics[row.op]) + " " + std::to_string(row.a) + ", " +
                     std::to_string(row.b) + " by " + kOpMnemonics[form.op] + " " +
                     std::to_string(form.k) + ", operands " + std::to_string(operands));
        Program p;
        TacBuilder& t = p.t;
        t.BeginMethod("f");
        TacAddr const* a = t.Local(IntegerType);
        TacAddr const* b = t.Local(IntegerType);
        // c is a temporary whose one reader is the jump on the next line. That is the pattern in
        // which the comparison can set the flags for the jump without a Boolean being stored; a
        // line between the two, or a second reader, would test something else.
        TacAddr const* c = t.Temp(BooleanType);
        // Both parameters are fetched even when a constant replaces one of them, so that f keeps
        // the signature (int, int) for the three operand kinds.
        t.Line(GetParam, nullptr, nullptr, b);
        t.Line(GetParam, nullptr, nullptr, a);
        // The IA-32 compare takes an immediate as its second operand only. A constant that comes
        // first must be loaded into a register or the condition mirrored: 127 < b becomes b > 127,
        // not b < 127.
        TacAddr const* first = operands == kConstantFirst ? t.I(row.a) : a;
        TacAddr const* second = operands == kConstantSecond ? t.I(row.b) : b;
        t.Line(row.op, first, second, c);
        t.Line(form.op, c, t.B(form.k), t.I(1));
        // Falling through returns 0 and the taken jump returns 1. Both paths meet at label 2, so
        // the result set by PutRetval has to survive the jump to the shared Return.
        t.Line(PutRetval, t.I(0));
        t.Line(Jump, nullptr, nullptr, t.I(2));
        t.Line(Label, t.I(1));
        t.Line(PutRetval, t.I(1));
        t.Line(Label, t.I(2));
        t.Line(Return);
        auto f = p.Link<int (*)(int, int)>();
        ASSERT_TRUE(f);
        // The jump is taken when the outcome equals the one the form waits for. LTI of 1 and -1
        // does not hold, so IfEQI with false (whenTrue false) returns 1 and IfNEI with false
        // returns 0.
        EXPECT_EQ(row.holds == form.whenTrue ? 1 : 0, f(row.a, row.b));
      }
    }
  }
}

struct FusedFloatRow {
  // Here op is one of the Double compares. The operands are passed as variables; constant and
  // global operands have their own test further down.
  TacOpcode op;
  double a, b;
  bool holds;
};

// With a NaN, EQd and LTd do not hold, NEd and LEd do.
const FusedFloatRow kFusedFloatRows[] = {
    {EQD, 1.5, 1.5, true},   {EQD, 1.5, 2.5, false}, {EQD, kNaN, kNaN, false},
    {NED, 1.5, 2.5, true},   {NED, 0.0, -0.0, false}, {NED, kNaN, 1.0, true},
    {LTD, 1.0, 2.0, true},   {LTD, 2.0, 2.0, false}, {LTD, 3.0, 2.0, false},
    {LTD, kNaN, 1.0, false}, {LTD, 1.0, kNaN, false}, {LED, 2.0, 2.0, true},
    {LED, 2.5, 2.0, false},  {LED, -1.0, 2.0, true}, {LED, kNaN, 1.0, true},
};

// The NaN rows are the reason to run both jump senses. LTD of NaN and 1.0 does not hold, so the
// jump on false must be taken. Code that negated "less" into an ordered "greater or equal" would
// take neither jump, since NaN is neither less than nor greater than nor equal to 1.0.
TEST(CGIA32Run, DoubleComparisonsJumpThemselves) {
  for (const FusedFloatRow& row : kFusedFloatRows) {
    for (const JumpForm& form : kJumpForms) {
      SCOPED_TRACE(std::string(kOpMnemonics[row.op]) + " " + std::to_string(row.a) + ", " +
                   std::to_string(row.b) + " by " + kOpMnemonics[form.op] + " " +
                   std::to_string(form.k));
      Program p;
      TacBuilder& t = p.t;
      t.BeginMethod("f");
      TacAddr const* a = t.Local(DoubleType);
      TacAddr const* b = t.Local(DoubleType);
      TacAddr const* c = t.Temp(BooleanType);
      t.Line(GetParam, nullptr, nullptr, b);
      t.Line(GetParam, nullptr, nullptr, a);
      t.Line(row.op, a, b, c);
      t.Line(form.op, c, t.B(form.k), t.I(1));
      t.Line(PutRetval, t.I(0));
      t.Line(Jump, nullptr, nullptr, t.I(2));
      t.Line(Label, t.I(1));
      t.Line(PutRetval, t.I(1));
      t.Line(Label, t.I(2));
      t.Line(Return);
      auto f = p.Link<int (*)(double, double)>();
      ASSERT_TRUE(f);
      EXPECT_EQ(row.holds == form.whenTrue ? 1 : 0, f(row.a, row.b));
    }
  }
}

// Chains Integer and Double steps so that an intermediate result lost or overwritten on the way
// shows up in the final value.
TEST(CGIA32Run, ResultsGoStraightToTheirVariables) {
  // f(x, y) = ((x * y + 300) - x) * -3 with every step a temporary copied into r or read by the
  // next line only; q is read twice and so keeps its store.
  Program p;
  TacBuilder& t = p.t;
  t.BeginMethod("f");
  TacAddr const* x = t.Local(IntegerType);
  TacAddr const* y = t.Local(IntegerType);
  TacAddr const* r = t.Local(IntegerType);
  TacAddr const* d = t.Local(DoubleType);
  TacAddr const* t1 = t.Temp(IntegerType);
  TacAddr const* t2 = t.Temp(IntegerType);
  TacAddr const* t3 = t.Temp(IntegerType);
  TacAddr const* q = t.Temp(IntegerType);
  TacAddr const* t4 = t.Temp(DoubleType);
  TacAddr const* t5 = t.Temp(DoubleType);
  TacAddr const* t6 = t.Temp(IntegerType);
  t.Line(GetParam, nullptr, nullptr, y);
  t.Line(GetParam, nullptr, nullptr, x);
  t.Line(MulI, x, y, t1);
  t.Line(AddI, t1, t.I(300), t2);
  t.Line(SubI, t2, x, t3);
  t.Line(Store, t3, nullptr, r);
  t.Line(MulI, t.I(-3), r, q);
  t.Line(AddI, q, q, r);      // r = 2q
  // r is both operand and result: 2q - q must read the old r before the new one is written. The
  // line brings r back to q, so a wrong q in either line spoils the rest.
  t.Line(SubI, r, q, r);      // r = q
  t.Line(ItoD, r, nullptr, t4);
  // The inputs below give an even q, so q * 0.5 is a whole number and DtoI has nothing to cut off:
  // -948 gives -474 and -858 gives -429. Truncation has its own test.
  t.Line(MulD, t4, t.D(0.5), t5);
  t.Line(Store, t5, nullptr, d);
  t.Line(DtoI, d, nullptr, t6);
  t.Line(AddI, t6, r, r);     // r = q + trunc(q / 2)
  t.Line(PutRetval, r);
  t.Line(Return);
  auto f = p.Link<int (*)(int, int)>();
  ASSERT_TRUE(f);
  // x = 4, y = 5: q = (20 + 300 - 4) * -3 = -948; -948 + -474 = -1422
  EXPECT_EQ(-1422, f(4, 5));
  // x = -7, y = 3: q = (-21 + 300 + 7) * -3 = -858; -858 + -429 = -1287
  EXPECT_EQ(-1287, f(-7, 3));
}

TEST(CGIA32Run, CopyIntoATemporaryIsItsStore) {
  // t2 is zeroed, then receives t1 by a copy that the product absorbs; that copy is the store the
  // read of t2 sees, the zeroing is the one left out.
  Program p;
  TacBuilder& t = p.t;
  t.BeginMethod("f");
  TacAddr const* x = t.Local(IntegerType);
  TacAddr const* r = t.Local(IntegerType);
  TacAddr const* t1 = t.Temp(IntegerType);
  TacAddr const* t2 = t.Temp(IntegerType);
  t.Line(GetParam, nullptr, nullptr, x);
  // If this zeroing were kept and the later copy left out, f would return 0 + 1 = 1 for both
  // inputs instead of 5 * 3 + 1 = 16 and -3 * 3 + 1 = -8.
  t.Line(Store, t.I(0), nullptr, t2);
  t.Line(MulI, x, t.I(3), t1);
  t.Line(Store, t1, nullptr, t2);
  t.Line(AddI, t2, t.I(1), r);
  t.Line(PutRetval, r);
  t.Line(Return);
  auto f = p.Link<int (*)(int)>();
  ASSERT_TRUE(f);
  EXPECT_EQ(16, f(5));
  EXPECT_EQ(-8, f(-3));
}

TEST(CGIA32Run, DoubleConstantsLoadExactly) {
  // Through every load form: fldz, fld1, one Single word, two words (not a Single's value, out of
  // its range, or a Single denormal).
  const double values[] = {0.0,  -0.0, 1.0,    2.5,    -7.0,       0.1,
                           1e300, 3e38, 1.401298464324817e-45, 16777217.0, 16777216.0, -1.0};
  // The neighbours 16777216 and 16777217 are 2^24 and 2^24 + 1: the first is a Single's value, the
  // second needs the two-word form because a Single has 24 significant bits. -0.0 cannot use fldz,
  // which loads +0.0.
  for (double v : values) {
    SCOPED_TRACE(v);
    Program p;
    TacBuilder& t = p.t;
    t.BeginMethod("f");
    t.Line(PutRetval, t.D(v));
    t.Line(Return);
    auto f = p.Link<double (*)()>();
    ASSERT_TRUE(f);
    double r = f();
    // Compares bytes rather than values, because 0.0 == -0.0 holds and EXPECT_EQ would miss a lost
    // sign.
    EXPECT_EQ(0, std::memcmp(&v, &r, sizeof r)) << r;
  }
}

TEST(CGIA32Run, DivisorCachedInEDXMovesAside) {
  // b is loaded into EDX first (EAX and ECX hold other values); DivI must not divide by it there.
  Program p;
  TacBuilder& t = p.t;
  t.BeginMethod("f");
  TacAddr const* a = t.Local(IntegerType);
  TacAddr const* b = t.Local(IntegerType);
  TacAddr const* x = t.Local(IntegerType);
  TacAddr const* y = t.Local(IntegerType);
  TacAddr const* q = t.Local(IntegerType);
  TacAddr const* m = t.Local(IntegerType);
  t.Line(GetParam, nullptr, nullptr, b);
  t.Line(GetParam, nullptr, nullptr, a);
  t.Line(Store, t.I(11), nullptr, x);  // EAX
  t.Line(Store, t.I(12), nullptr, y);  // ECX
  // Copying b to itself changes no value; the line is there to bring b into the next register. The
  // case depends on the order of these three stores, so moving one may leave EDX holding something
  // else.
  t.Line(Store, b, nullptr, b);        // EDX
  // The IA-32 signed divide takes its dividend from EDX:EAX, so EDX is overwritten with the sign
  // of a before the division. With b left there, 100 / 7 would divide by 0, the sign word of 100.
  t.Line(DivI, a, b, q);
  // A second division straight after the first needs b again, although the first has put its
  // remainder in EDX.
  t.Line(ModI, a, b, m);
  // Packs both results into one Integer, quotient times 1000 plus remainder, so that one return
  // value checks the two divisions.
  t.Line(MulI, q, t.I(1000), q);
  t.Line(AddI, q, m, q);
  t.Line(PutRetval, q);
  t.Line(Return);
  auto f = p.Link<int (*)(int, int)>();
  ASSERT_TRUE(f);
  EXPECT_EQ(14 * 1000 + 2, f(100, 7));
}

// ---- Double operators

struct FloatRow {
  TacOpcode op;
  double a, b;
  double expected;  // the Boolean result of a compare as 0 or 1
};

// The finite operands and the arithmetic results are exact in binary, so the check can use plain
// equality without a tolerance.
const FloatRow kFloatRows[] = {
    {AddD, 1.5, 2.25, 3.75},
    {SubD, 5.0, 3.0, 2.0},  // a - b, not b - a
    {MulD, 1.5, -4.0, -6.0},
    {DivD, 6.0, 3.0, 2.0},  // a / b, not b / a
    {EQD, 1.0, 1.0, 1},
    {EQD, 1.0, 2.0, 0},
    {EQD, kNaN, kNaN, 0},
    {EQD, kNaN, 1.0, 0},
    {NED, 1.0, 1.0, 0},
    {NED, 1.0, 2.0, 1},
    {NED, kNaN, 1.0, 1},
    {NED, 1.0, kNaN, 1},
    {LTD, 1.0, 2.0, 1},
    {LTD, 2.0, 2.0, 0},
    {LTD, 2.0, 1.0, 0},
    {LTD, kNaN, 1.0, 0},
    {LTD, 1.0, kNaN, 0},
    {LED, 2.0, 2.0, 1},
    {LED, 1.0, 2.0, 1},
    {LED, 2.0, 1.0, 0},
    {LED, kNaN, 1.0, 1},  // x <= NaN is True
    {LED, 1.0, kNaN, 1},
};

// Where the operands of a Double row live: locals, b a Single, a global, a constant.
enum FloatOperands { kLocals, kSingleSecond, kGlobalFirst, kGlobalSecond, kConstantFirstD, kConstantSecondD };

// Runs each row with the operands in six kinds of place, since where an operand lives decides how
// it is loaded. SubD, DivD and the ordered compares show at once when a form exchanges the
// operands: 5.0 - 3.0 would give -2.0.
TEST(CGIA32Run, DoubleOperatorsAndCompares) {
  for (const FloatRow& row : kFloatRows) {
    for (FloatOperands kind : {kLocals, kSingleSecond, kGlobalFirst, kGlobalSecond, kConstantFirstD,
                               kConstantSecondD}) {
      SCOPED_TRACE(std::string(kOpMnemonics[row.op]) + " " + std::to_string(row.a) + ", " +
                   std::to_string(row.b) + " operands " + std::to_string(kind));
      Program p;
      TacBuilder& t = p.t;
      t.BeginMethod("f");
      TacAddr const* a = t.Local(DoubleType);
      TacAddr const* b = t.Local(DoubleType);
      // Uses the same enumerator order as the Integer test: the arithmetic opcodes of the table
      // lie below EQD, the compares from EQD on.
      bool compare = row.op >= EQD;
      TacAddr const* r = t.Local(compare ? BooleanType : DoubleType);
      t.Line(GetParam, nullptr, nullptr, b);
      t.Line(GetParam, nullptr, nullptr, a);
      TacAddr const* first = a;
      TacAddr const* second = b;
      switch (kind) {
        case kLocals: break;
        case kSingleSecond:  // every value of the table is a Single's too
          second = t.Local(SingleType);
          t.Line(Store, b, nullptr, second);
          break;
        // The parameter is copied into a global before the operator runs, so its operand is a
        // variable in the data area rather than one in the frame.
        case kGlobalFirst:
          first = t.Global(DoubleType, "first");
          t.Line(Store, a, nullptr, first);
          break;
        case kGlobalSecond:
          second = t.Global(DoubleType, "second");
          t.Line(Store, b, nullptr, second);
          break;
        // The parameter a is still fetched and passed but no longer read. For the NaN rows this
        // makes NaN itself a constant in the generated code.
        case kConstantFirstD: first = t.D(row.a); break;
        case kConstantSecondD: second = t.D(row.b); break;
      }
      t.Line(row.op, first, second, r);
      // A Boolean result would come back in EAX, a Double on the x87 stack. Converting the Boolean
      // to 0.0 or 1.0 lets one function type serve arithmetic and compares alike.
      if (compare) {
        TacAddr const* d = t.Local(DoubleType);
        t.Line(ItoD, r, nullptr, d);
        r = d;
      }
      t.Line(PutRetval, r);
      t.Line(Return);
      auto f = p.Link<double (*)(double, double)>();
      ASSERT_TRUE(f);
      EXPECT_EQ(row.expected, f(row.a, row.b));
    }
  }
}

// ---- DtoI truncates under every rounding mode and leaves the control word as it was

TEST(CGIA32Run, DtoITruncatesUnderEachRoundingMode) {
  Program p;
  TacBuilder& t = p.t;
  t.BeginMethod("f");
  TacAddr const* a = t.Local(DoubleType);
  TacAddr const* r = t.Local(IntegerType);
  t.Line(GetParam, nullptr, nullptr, a);
  t.Line(DtoI, a, nullptr, r);
  t.Line(PutRetval, r);
  t.Line(Return);
  auto f = p.Link<int (*)(double)>();
  ASSERT_TRUE(f);
  // Three of the modes give a wrong answer if the conversion merely follows the current mode: to
  // nearest and upward turn 2.7 into 3, downward turns -2.7 into -3. FE_TOWARDZERO is the one that
  // agrees by itself.
  const int modes[] = {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO};
  const int saved = fegetround();
  for (int mode : modes) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(0, fesetround(mode));
    // Must be read after fesetround, because the rounding mode is part of the control word being
    // compared.
    uint16_t before = X87ControlWord();
    EXPECT_EQ(2, f(2.7));
    EXPECT_EQ(-2, f(-2.7));
    EXPECT_EQ(3, f(3.5));
    // A conversion that switched to truncation and did not switch back would differ here for the
    // first three modes and would change later arithmetic of the caller.
    EXPECT_EQ(before, X87ControlWord());
  }
  // The rounding mode belongs to the thread, not to the test. Without this line the tests that
  // follow would run with the last mode of the list, rounding toward zero.
  fesetround(saved);
}

// ---- everything else, one case per behaviour

// C functions the generated code calls. Plain cdecl functions built with the project's flags.
struct Recorded {
  // What the C routines saw on their latest call. It is a global because they are called with
  // plain C arguments and have no other way to reach the test; calls adds up until Bind resets the
  // record.
  int i = 0, j = 0;
  float s = 0;
  double d = 0;
  void* p = nullptr;
  void* q = nullptr;
  int calls = 0;
} gSeen;

double MixedC(int i, float s, double d, int j) {
  gSeen.i = i;
  gSeen.s = s;
  gSeen.d = d;
  gSeen.j = j;
  // The weights make an exchange of arguments visible in the result. 3, 1.5, 2.25 and -4 give 300
  // + 15 + 2.25 - 4 = 313.25; with i and j exchanged it would be -379.75.
  return i * 100 + s * 10 + d + j;
}
float SingleC() { return 2.5f; }
// 3 has the low bit set and one more, so a caller that took the whole register as the Boolean
// would return 3 instead of 1.
int BooleanC() { return 3; }
void SetTo42(int* p) { *p = 42; }
int ReadBack(int* p) {
  gSeen.i = *p;
  return *p;
}
int Twice(int v) { return 2 * v; }
int StrLen(const char* s) { return int(std::strlen(s)); }
// std::pow is a set of overloads, so its address cannot go into the symbol table by a plain cast;
// this function has one definite signature.
double Pow(double x, double y) { return std::pow(x, y); }
void Init() { ++gSeen.calls; }
// A variable whose contents the lock routines read when they run: a release can run a destructor
// that raises, so what the variable holds at the call is what it is left holding.
int* gWatched;
// Generated code calls this with the address of one of its own locals. The pointer is valid while
// that function runs, which is when the lock routines read through it.
void Watch(int* p) { gWatched = p; }
void LockOne(void* p) {
  gSeen.p = p;
  // Reads the variable at the moment of the call, through memory, so a value the generated code
  // kept in a register and had not yet stored would not be seen. When nothing is watched, j keeps
  // its value.
  if (gWatched) gSeen.j = *gWatched;
  ++gSeen.calls;
}
void LockTwo(void* newValue, void* oldValue) {
  gSeen.p = newValue;
  gSeen.q = oldValue;
  if (gWatched) gSeen.j = *gWatched;
  ++gSeen.calls;
}

// Binds the C routines and starts the case from a fresh record, watching nothing.
void Bind(Program& p) {
  gSeen = Recorded();
  gWatched = nullptr;
  // The single-value lock and unlock names share LockOne, so gSeen.calls counts locks and releases
  // together and gSeen.p is the value of the latest one. A test must call Bind before Link, which
  // looks up its targets here.
  p.patcher.symbols = {
      {"MixedC", (void*)&MixedC},
      {"SingleC", (void*)&SingleC},
      {"BooleanC", (void*)&BooleanC},
      {"SetTo42", (void*)&SetTo42},
      {"ReadBack", (void*)&ReadBack},
      {"Twice", (void*)&Twice},
      {"StrLen", (void*)&StrLen},
      {"RuntimePow", (void*)&Pow},
      {"RuntimeInit", (void*)&Init},
      {"Watch", (void*)&Watch},
      {"RuntimeLockString", (void*)&LockOne},
      {"RuntimeUnlockString", (void*)&LockOne},
      {"RuntimeLockObject", (void*)&LockOne},
      {"RuntimeUnlockObject", (void*)&LockOne},
      {"RuntimeUnlockArray", (void*)&LockOne},
      {"RuntimeLockUnlockStrings", (void*)&LockTwo},
      {"RuntimeLockUnlockObjects", (void*)&LockTwo},
  };
}

// SwapLocks a, b with c = b (a direct store) or c nil (the old value read through a ByRef): the
// routine gets (new, old) and b holds, during the call and after it, the new value or nil.
void RunSwapLocks(Program& p, bool target) {
  // Builds one function for both forms of SwapLocks; target chooses between them. The caller's
  // Program must be fresh, since this adds a whole function f.
  Bind(p);
  TacBuilder& t = p.t;
  t.BeginMethod("f");
  TacAddr const* a = t.Local(ObjectType);
  TacAddr const* b = t.Local(ObjectType);
  TacAddr const* pb = t.Local(IntegerType);
  // 0x1000 and 0x2000 stand in for references. They are not the address of any object, which works
  // because LockTwo records its arguments without following them.
  t.Line(Store, t.Typed(0x1000, ObjectType), nullptr, a);
  t.Line(Store, t.Typed(0x2000, ObjectType), nullptr, b);
  // Hands b's address to Watch before the swap, so that LockTwo can look at b from inside the call
  // and not just at what remains afterwards.
  t.Line(Varptr, b, nullptr, pb);
  t.Line(PutParam, pb);
  t.Line(Call, t.Str("Watch"), nullptr, nullptr);
  t.Line(SwapLocks, a, b, target ? b : nullptr);
  t.Line(PutRetval, b);
  t.Line(Return);
  auto f = p.Link<int (*)()>();
  ASSERT_TRUE(f);
  // With c = b the variable takes over the new reference, 0x1000; without a target the old operand
  // is emptied to 0. In both forms the routine still receives 0x2000 as the old value, so it has
  // to be fetched before b changes.
  int expected = target ? 0x1000 : 0;
  EXPECT_EQ(expected, f());
  EXPECT_EQ((void*)0x1000, gSeen.p);
  EXPECT_EQ((void*)0x2000, gSeen.q);
  EXPECT_EQ(expected, gSeen.j) << "b during the call";
}

struct RunCase {
  const char* what;
  // An ASSERT that fails inside a case returns from that function alone, so the loop in Cases goes
  // on to the next one.
  std::function<void(Program&)> run;
};

const RunCase kRunCases[] = {
    {"ItoD into Double and Single",
     [](Program& p) {
       TacBuilder& t = p.t;
       t.BeginMethod("f");
       TacAddr const* a = t.Local(IntegerType);
       TacAddr const* s = t.Local(SingleType);
       TacAddr const* d = t.Local(DoubleType);
       t.Line(GetParam, nullptr, nullptr, a);
       // The same Integer is converted to both widths and the two are added, so f(7) is 7 + 7.
       // INT_MIN is a power of two and exact in a Single too, which makes the second sum exactly
       // -2^32.
       t.Line(ItoD, a, nullptr, s);
       t.Line(ItoD, a, nullptr, d);
       t.Line(AddD, d, s, d);
       t.Line(PutRetval, d);
       t.Line(Return);
       auto f = p.Link<double (*)(int)>();
       ASSERT_TRUE(f);
       EXPECT_EQ(14.0, f(7));
       EXPECT_EQ(-4294967296.0, f(INT_MIN));
     }},
    {"NegI and NegD",
     [](Program& p) {
       TacBuilder& t = p.t;
       t.BeginMethod("f");
       TacAddr const* a = t.Local(IntegerType);
       TacAddr const* d = t.Local(DoubleType);
       t.Line(GetParam, nullptr, nullptr, a);
       // Source and result are the same variable, for NegI here and for NegD below. The two
       // negations cancel: 5, -5, -5.0, 5.0, and 0.5 more gives 5.5.
       t.Line(NegI, a, nullptr, a);
       t.Line(ItoD, a, nullptr, d);
       t.Line(NegD, d, nullptr, d);
       t.Line(AddD, d, t.D(0.5), d);
       t.Line(PutRetval, d);
       t.Line(Return);
       auto f = p.Link<double (*)(int)>();
       ASSERT_TRUE(f);
       EXPECT_EQ(5.5, f(5));
     }},
    {"Integer, Single and Double arguments arrive in order; the Double result comes back",
     [](Program& p) {
       TacBuilder& t = p.t;
       t.BeginMethod("f");
       TacAddr const* a = t.Local(IntegerType);
       TacAddr const* b = t.Local(SingleType);
       TacAddr const* c = t.Local(DoubleType);
       TacAddr const* d = t.Local(IntegerType);
       TacAddr const* x = t.Local(DoubleType);
       TacAddr const* y = t.Local(DoubleType);
       // In the cdecl layout the arguments lie at offsets 0, 4, 8 and 16 from the first one,
       // because the Double takes eight bytes. A wrong size for one parameter would therefore
       // shift those after it.
       t.Line(GetParam, nullptr, nullptr, d);
       t.Line(GetParam, nullptr, nullptr, c);
       t.Line(GetParam, nullptr, nullptr, b);
       t.Line(GetParam, nullptr, nullptr, a);
       t.Line(ItoD, a, nullptr, x);
       t.Line(SubD, x, b, x);
       t.Line(MulD, x, c, x);
       t.Line(ItoD, d, nullptr, y);
       t.Line(DivD, x, y, x);
       t.Line(PutRetval, x);
       t.Line(Return);
       auto f = p.Link<double (*)(int, float, double, int)>();
       ASSERT_TRUE(f);
       EXPECT_EQ(13.0, f(7, 0.5f, 4.0, 2));  // ((7 - 0.5) * 4) / 2
     }},
    {"a call to C passes Integer, Single and Double arguments first to last",
     [](Program& p) {
       Bind(p);
       TacBuilder& t = p.t;
       t.BeginMethod("f");
       TacAddr const* s = t.Local(SingleType);
       TacAddr const* r = t.Local(DoubleType);
       t.Line(Store, t.F(1.5f), nullptr, s);
       // PutParam lines run from the first argument to the last, the reverse of GetParam. The
       // Single must be passed as four bytes, since MixedC is declared with a float parameter.
       t.Line(PutParam, t.I(3));
       t.Line(PutParam, s);
       t.Line(PutParam, t.D(2.25));
       t.Line(PutParam, t.I(-4));
       t.Line(Call, t.Str("MixedC"), nullptr, r);
       t.Line(PutRetval, r);
       t.Line(Return);
       auto f = p.Link<double (*)()>();
       ASSERT_TRUE(f);
       EXPECT_EQ(313.25, f());
       EXPECT_EQ(3, gSeen.i);
       EXPECT_EQ(1.5f, gSeen.s);
       EXPECT_EQ(2.25, gSeen.d);
       EXPECT_EQ(-4, gSeen.j);
     }},
    {"a Single result of C, and a Single result of generated code (held as a Double)",
     [](Program& p) {
       Bind(p);
       TacBuilder& t = p.t;
       t.BeginMethod("f");
       TacAddr const* s = t.Local(SingleType);
       t.Line(Call, t.Str("SingleC"), nullptr, s);
       t.Line(PutRetval, s);
       t.Line(Return);
       auto f = p.Link<float (*)()>();
       ASSERT_TRUE(f);
       EXPECT_EQ(2.5f, f());
     }},
    {"a Boolean result is masked to its low bit",
     [](Program& p) {
       Bind(p);
       TacBuilder& t = p.t;
       t.BeginMethod("f");
       TacAddr const* b = t.Local(BooleanType);
       t.Line(Call, t.Str("BooleanC"), nullptr, b);
       t.Line(PutRetval, b);
       t.Line(Return);
       auto f = p.Link<int (*)()>();
       ASSERT_TRUE(f);
       EXPECT_EQ(1, f());
     }},
    {"globals live in the data area: Integer and Double",
     [](Program& p) {
       TacBuilder& t = p.t;
       // f works on globals alone, so it is opened by its label without BeginMethod.
       t.Line(Label, t.Str("f"));
       TacAddr const* g = t.Global(IntegerType, "count");
       TacAddr const* d = t.Global(DoubleType, "half");
       t.Line(Store, t.I(5), nullptr, g);
       t.Line(AddI, g, t.I(1), g);
       t.Line(Store, t.D(0.75), nullptr, d);
       t.Line(AddD, d, d, d);
       t.Line(PutRetval, g);
       t.Line(Return);
       auto f = p.Link<int (*)()>();
       ASSERT_TRUE(f);
       EXPECT_EQ(6, f());
       // Reads the data area after f has returned: the value has to be in memory by then, not
       // merely in the register that PutRetval used.
       EXPECT_EQ(6, *static_cast<int*>(p.patcher.GlobalSlot("count")));
       EXPECT_EQ(1.5, *static_cast<double*>(p.patcher.GlobalSlot("half")));
     }},
    {"PeekB of a byte 0xFF is 255; PeekI and PokeI with constant, operand and no offset",
     [](Program& p) {
       TacBuilder& t = p.t;
       t.BeginMethod("f");
       TacAddr const* base = t.Local(IntegerType);
       TacAddr const* i = t.Local(IntegerType);
       TacAddr const* r = t.Local(IntegerType);
       TacAddr const* v = t.Local(IntegerType);
       t.Line(GetParam, nullptr, nullptr, base);
       t.Line(Store, t.I(8), nullptr, i);
       // The byte must be widened with zeros; widened with its sign, 0xFF would become -1 and the
       // sums below would not reach 510.
       t.Line(PeekB, base, t.I(1), r);          // byte 1: 0xFF
       // The Poke operands are value, offset, base, whereas Peek takes base, then offset. The
       // offset may be nil, which addresses the base itself.
       t.Line(PokeI, r, i, base);               // word 2 := 255
       t.Line(PeekI, base, t.I(8), v);          // reads it back
       t.Line(PokeI, v, nullptr, base);         // word 0 := 255
       // The value is wider than a byte on purpose: 0x34 goes to byte 12, and a store of more than
       // one byte would leave 0x12 in byte 13, which is checked below.
       t.Line(PokeB, t.I(0x1234), t.I(12), base);  // byte 12 := 0x34
       t.Line(PeekI, base, i, v);
       t.Line(AddI, r, v, r);                   // 255 + 255
       t.Line(PutRetval, r);
       t.Line(Return);
       auto f = p.Link<int (*)(unsigned char*)>();
       ASSERT_TRUE(f);
       unsigned char bytes[16] = {0x00, 0xFF, 0x00, 0x00};
       EXPECT_EQ(510, f(bytes));
       int word0, word2;
       std::memcpy(&word0, bytes, 4);
       std::memcpy(&word2, bytes + 8, 4);
       EXPECT_EQ(255, word0);
       EXPECT_EQ(255, word2);
       EXPECT_EQ(0x34, bytes[12]);
       EXPECT_EQ(0x00, bytes[13]);
     }},
    {"PeekD, PokeD, PeekF and PokeF",
     [](Program& p) {
       TacBuilder& t = p.t;
       t.BeginMethod("f");
       TacAddr const* base = t.Local(IntegerType);
       TacAddr const* i = t.Local(IntegerType);
       TacAddr const* d = t.Local(DoubleType);
       TacAddr const* s = t.Local(SingleType);
       t.Line(GetParam, nullptr, nullptr, base);
       t.Line(Store, t.I(16), nullptr, i);
       t.Line(PeekD, base, nullptr, d);         // 1.25
       t.Line(PeekF, base, t.I(8), s);          // 0.5f
       t.Line(AddD, d, s, d);
       t.Line(PokeD, d, i, base);               // at 16: 1.75
       // d is a Double and is narrowed to four bytes by the store. 1.75 is exact in a Single, and
       // bytes 12 to 15 end just before the Double already written at 16.
       t.Line(PokeF, d, t.I(12), base);         // at 12: 1.75f
       t.Line(PeekD, base, i, d);
       t.Line(PutRetval, d);
       t.Line(Return);
       auto f = p.Link<double (*)(char*)>();
       ASSERT_TRUE(f);
       alignas(8) char mem[24] = {};
       double one = 1.25;
       float half = 0.5f;
       std::memcpy(mem, &one, 8);
       std::memcpy(mem + 8, &half, 4);
       EXPECT_EQ(1.75, f(mem));
       float at12;
       std::memcpy(&at12, mem + 12, 4);
       EXPECT_EQ(1.75f, at12);
     }},
    {"a Boolean object field stored from ESI writes the value's low byte only",
     [](Program& p) {
       TacBuilder& t = p.t;
       t.BeginMethod("f");
       TacAddr const* self = t.Local(ObjectType);
       TacAddr const* v = t.Local(IntegerType);
       TacAddr const* l[4];
       for (auto& x : l) x = t.Local(IntegerType);
       TacAddr const* flag = t.Field(BooleanType, 4);
       t.Line(GetParam, nullptr, nullptr, v);
       t.Line(GetParam, nullptr, nullptr, self);
       // Fields are addressed from the reference plus this base offset, so flag, with field offset
       // 4, is byte 28 of the object.
       t.Line(Baseref, self, t.I(24));
       // EAX, ECX, EDX and EBX each hold a value: v is then loaded into ESI.
       t.Line(Store, t.I(0x1100), nullptr, l[0]);
       t.Line(Store, t.I(0x1100), nullptr, l[1]);
       t.Line(Store, t.I(0x2200), nullptr, l[2]);  // EDX: DH is 0x22
       t.Line(Store, t.I(0x3300), nullptr, l[3]);  // EBX: BH is 0x33
       // In 32-bit code ESI has no byte register: the register number of ESI in a byte store means
       // DH, and that of EDI means BH. Stored that way the field would receive 0x22 or 0x33; the
       // value has to pass through a register that has a low byte.
       t.Line(Store, v, nullptr, flag);
       t.Line(Return);
       auto f = p.Link<void (*)(unsigned char*, int)>();
       ASSERT_TRUE(f);
       unsigned char object[40];
       // The filler makes a store that is too wide visible: the bytes on both sides of the field
       // must still be 0xAA.
       std::memset(object, 0xAA, sizeof object);
       f(object, 1);
       EXPECT_EQ(0x01, object[28]);
       EXPECT_EQ(0xAA, object[27]);
       EXPECT_EQ(0xAA, object[29]);
     }},
    {"object fields: Integer and Double read, written and addressed through Baseref",
     [](Program& p) {
       TacBuilder& t = p.t;
       t.BeginMethod("f");
       TacAddr const* self = t.Local(ObjectType);
       TacAddr const* n = t.Field(IntegerType, 0);
       TacAddr const* d = t.Field(DoubleType, 4);
       TacAddr const* ptr = t.Local(IntegerType);
       t.Line(GetParam, nullptr, nullptr, self);
       t.Line(Baseref, self, t.I(24));
       t.Line(AddI, n, t.I(1), n);
       t.Line(AddD, d, d, d);
       t.Line(Varptr, n, nullptr, ptr);
       // ptr is the address of n, object + 24, so offset 16 reaches byte 40, past the Double that
       // occupies 28 to 35.
       t.Line(PokeI, t.I(77), t.I(16), ptr);  // the word after the Double
       t.Line(PutRetval, n);
       t.Line(Return);
       auto f = p.Link<int (*)(char*)>();
       ASSERT_TRUE(f);
       alignas(8) char object[48] = {};
       int n0 = 41;
       double d0 = 1.5;
       std::memcpy(object + 24, &n0, 4);
       std::memcpy(object + 28, &d0, 8);
       EXPECT_EQ(42, f(object));
       double d1;
       int w;
       std::memcpy(&d1, object + 28, 8);
       std::memcpy(&w, object + 40, 4);
       EXPECT_EQ(3.0, d1);
       EXPECT_EQ(77, w);
     }},
    {"a field of self written through another reference reads back the new value",
     [](Program& p) {
       TacBuilder& t = p.t;
       t.BeginMethod("f");
       TacAddr const* self = t.Local(ObjectType);
       TacAddr const* other = t.Local(ObjectType);
       TacAddr const* x = t.Field(IntegerType, 0);
       TacAddr const* r = t.Local(IntegerType);
       t.Line(GetParam, nullptr, nullptr, self);
       t.Line(Baseref, self, t.I(24));
       // Makes other a second name for the same object, so the poke below reaches field x without
       // mentioning it.
       t.Line(Store, self, nullptr, other);
       t.Line(Store, t.I(1), nullptr, x);           // a register now holds x
       // A store through an address may hit any field, so a register copy of x is stale after this
       // line. If it were used again, f would return 1 instead of 2.
       t.Line(PokeI, t.I(2), t.I(24), other);       // the same field, by address
       t.Line(AddI, x, t.I(0), r);
       t.Line(PutRetval, r);
       t.Line(Return);
       auto f = p.Link<int (*)(char*)>();
       ASSERT_TRUE(f);
       char object[32] = {};
       EXPECT_EQ(2, f(object));
     }},
    {"Unlock clears the variable before its routine runs, then calls it with the old value",
     [](Program& p) {
       Bind(p);
       TacBuilder& t = p.t;
       t.BeginMethod("f");
       TacAddr const* s = t.Local(StringType);
       TacAddr const* ps = t.Local(IntegerType);
       TacAddr const* r = t.Local(IntegerType);
       TacAddr const* arg = t.Local(IntegerType);
       t.Line(GetParam, nullptr, nullptr, arg);
       // The value comes from a parameter and goes into a String variable as a bare number; the
       // bound routine records it without reading characters there.
       t.Line(Store, arg, nullptr, s);
       t.Line(Varptr, s, nullptr, ps);
       t.Line(PutParam, ps);
       t.Line(Call, t.Str("Watch"), nullptr, nullptr);
       t.Line(Lock, s);
       t.Line(Unlock, s);
       // Shows that s is nil after the release: 0 + 100. Had the variable kept its value, the
       // result would be 0x5000 + 100.
       t.Line(AddI, s, t.I(100), r);
       t.Line(PutRetval, r);
       t.Line(Return);
       auto f = p.Link<int (*)(int)>();
       ASSERT_TRUE(f);
       EXPECT_EQ(100, f(0x5000));
       EXPECT_EQ(2, gSeen.calls);
       EXPECT_EQ((void*)0x5000, gSeen.p);
       // The 0 is not left over from Bind: the Lock call ran first and recorded 0x5000 from the
       // same variable, and the Unlock call replaced it.
       EXPECT_EQ(0, gSeen.j) << "the variable still held the released value during the call";
     }},
    {"Unlock of nil calls no routine, and the variable stays nil",
     [](Program& p) {
       Bind(p);
       TacBuilder& t = p.t;
       t.BeginMethod("f");
       TacAddr const* o = t.Local(ObjectType);
       TacAddr const* s = t.Local(StringType);
       TacAddr const* r = t.Local(IntegerType);
       TacAddr const* arg = t.Local(IntegerType);
       t.Line(GetParam, nullptr, nullptr, arg);
       t.Line(Store, t.Typed(0, ObjectType), nullptr, o);
       // o is set to nil by a constant, while s is filled from the parameter, so whether s is nil
       // shows only at run time.
       t.Line(Store, arg, nullptr, s);
       t.Line(Unlock, o);
       t.Line(Unlock, s);
       t.Line(Unlock, s);   // nil since the line before
       t.Line(AddI, s, o, r);
       t.Line(PutRetval, r);
       t.Line(Return);
       auto f = p.Link<int (*)(int)>();
       ASSERT_TRUE(f);
       EXPECT_EQ(0, f(0x5000));
       EXPECT_EQ(1, gSeen.calls) << "only the String's value reaches its routine";
       EXPECT_EQ((void*)0x5000, gSeen.p);
       EXPECT_EQ(0, f(0));
       // The record is not reset between the two calls of f, so an unchanged count of 1 means that
       // f(0) reached no routine.
       EXPECT_EQ(1, gSeen.calls) << "nil reached a routine";
     }},
    {"SwapLocks passes (new, old); its target (c is b) holds the new value before the call",
     [](Program& p) { RunSwapLocks(p, true); }},
    {"SwapLocks passes (new, old); an old operand that is not the target is nil before the call",
     [](Program& p) { RunSwapLocks(p, false); }},
    {"jumps both ways: a loop summing 1 to n",
     [](Program& p) {
       TacBuilder& t = p.t;
       t.BeginMethod("f");
       TacAddr const* n = t.Local(IntegerType);
       TacAddr const* i = t.Local(IntegerType);
       TacAddr const* s = t.Local(IntegerType);
       t.Line(GetParam, nullptr, nullptr, n);
       t.Line(Store, t.I(0), nullptr, s);
       t.Line(Store, t.I(1), nullptr, i);
       t.Line(Label, t.I(1));
       // Leaves the loop when n < i, tested before the first addition; for n = 0 the test 0 < 1
       // exits at once and the sum stays 0.
       t.Line(IfLTI, n, i, t.I(2));  // forward
       t.Line(AddI, s, i, s);
       t.Line(AddI, i, t.I(1), i);
       t.Line(Jump, nullptr, nullptr, t.I(1));  // backward
       t.Line(Label, t.I(2));
       // The two calls of f use different jumps here: with s = 0 this one is taken, with s = 55 it
       // falls through and the next one is taken. Missing both would return -99.
       t.Line(IfEQI, s, t.I(0), t.I(3));
       t.Line(IfNEI, s, t.I(-1), t.I(3));
       t.Line(Store, t.I(-99), nullptr, s);  // skipped
       t.Line(Label, t.I(3));
       t.Line(PutRetval, s);
       t.Line(Return);
       auto f = p.Link<int (*)(int)>();
       ASSERT_TRUE(f);
       EXPECT_EQ(55, f(10));
       EXPECT_EQ(0, f(0));
     }},
    {"a load after a call reads memory again",
     [](Program& p) {
       Bind(p);
       TacBuilder& t = p.t;
       t.BeginMethod("f");
       TacAddr const* x = t.Local(IntegerType);
       TacAddr const* px = t.Local(IntegerType);
       t.Line(Store, t.I(1), nullptr, x);
       t.Line(Varptr, x, nullptr, px);
       t.Line(PutParam, px);
       t.Line(Call, t.Str("SetTo42"), nullptr, nullptr);
       // SetTo42 changed x through its address. A copy of x kept in a register from before the
       // call would still be 1.
       t.Line(PutRetval, x);
       t.Line(Return);
       auto f = p.Link<int (*)()>();
       ASSERT_TRUE(f);
       EXPECT_EQ(42, f());
     }},
    {"FuncPtr and CallPtr, a String literal argument, PowD and an intrinsic",
     [](Program& p) {
       Bind(p);
       TacBuilder& t = p.t;
       t.BeginMethod("f");
       TacAddr const* fp = t.Local(IntegerType);
       TacAddr const* r = t.Local(IntegerType);
       TacAddr const* len = t.Local(IntegerType);
       TacAddr const* d = t.Local(DoubleType);
       t.Line(Intrinsic, t.I(kIntrinsic_RuntimeInit));
       t.Line(FuncPtr, t.Str("Twice"), nullptr, fp);
       t.Line(PutParam, t.I(21));
       // The target comes from the variable fp instead of a symbol, but the argument and the
       // result travel as in an ordinary call: 21 gives 42.
       t.Line(CallPtr, fp, nullptr, r);
       // StrLen counts up to the zero byte, so the literal has to arrive as a pointer to its
       // terminated characters. Its length 5 brings the sum to 47.
       t.Line(PutParam, t.Str("hello"));
       t.Line(Call, t.Str("StrLen"), nullptr, len);
       t.Line(AddI, r, len, r);  // 47
       t.Line(PowD, t.D(2.0), t.D(10.0), d);
       t.Line(DtoI, d, nullptr, len);
       t.Line(AddI, r, len, r);  // 1071
       t.Line(PutRetval, r);
       t.Line(Return);
       auto f = p.Link<int (*)()>();
       ASSERT_TRUE(f);
       EXPECT_EQ(1071, f());
       EXPECT_EQ(1, gSeen.calls);
     }},
    {"calls between generated functions, the main program first",
     [](Program& p) {
       TacBuilder& t = p.t;
       // main: stores g(20) into a global
       TacAddr const* out = t.Global(IntegerType, "out");
       // Lines that come before any function label form the main program, which the module lists
       // as "% main".
       t.Line(PutParam, t.I(20));
       t.Line(Call, t.Str("g"), nullptr, out);
       t.Line(Stop);
       t.Line(Label, t.Str("g"));
       TacAddr const* a = t.Local(IntegerType);
       // g is opened by hand: its label, then its local, then the Symbols line with the number of
       // the current frame. It needs a frame because it has a parameter to hold.
       t.Line(Symbols, t.I(t.frameNumber));
       t.Line(GetParam, nullptr, nullptr, a);
       t.Line(AddI, a, t.I(1), a);
       t.Line(PutRetval, a);
       t.Line(Return);
       // Generates and links without Program::Link, which looks up a function named f; this
       // program has none.
       Ref<CodeModule> m = t.Generate();
       ASSERT_TRUE(m);
       ASSERT_EQ(2u, m->CountFunctions());
       EXPECT_STREQ("% main", m->GetFunction(0)->Name().CString());
       ASSERT_TRUE(p.patcher.Link(m));
       auto main = reinterpret_cast<void (*)()>(p.patcher.Function("% main"));
       main();
       // The result of g passes from its PutRetval through the call in the main program into the
       // global: 20 + 1.
       EXPECT_EQ(21, *static_cast<int*>(p.patcher.GlobalSlot("out")));
     }},
};

TEST(CGIA32Run, Cases) {
  for (const RunCase& c : kRunCases) {
    SCOPED_TRACE(c.what);
    // Each case gets an empty builder and patcher. gSeen is shared between cases, so those that
    // look at it call Bind first.
    Program p;
    c.run(p);
  }
}

}  // namespace
