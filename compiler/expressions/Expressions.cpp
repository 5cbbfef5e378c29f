/*
 * Compiles operators, object creation and type tests into intermediate code. A binary operator
 * enters at CompileBinop, which finds the operands' common type and takes one of four roads:
 * operator methods for objects, a fold for two constants, a runtime call for strings, or a single
 * opcode for the rest. Operand code joins the result as the operands are converted, so the order
 * of the CompileRefAs calls decides the order in which operands run. After an error the compile
 * functions still answer a typed value, which lets the enclosing expression be compiled.
 */
#include "compiler/expressions/Expressions.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "compiler/expressions/FunctionCalls.h"
#include "compiler/expressions/JoinedText_p.h"
#include "compiler/expressions/Namespaces.h"
#include "compiler/statements/Classes.h"
#include "compiler/statements/FlowControlStructures.h"
#include "compiler/expressions/TypeConversions.h"
#include "compiler/expressions/TypeConversions_p.h"
#include "compiler/model/Intrinsics.h"
#include "compiler/model/LabelUtilities.h"
#include "compiler/model/SrcContext.h"

static const IRDataType kBooleanType(BooleanType);

// Lets an error message name a type even for an operand that is an empty handle.
static IRDataType TypeOrUnknown(Ref<SemBase> value) { return value ? value->GetType() : IRDataType(NullType); }

// Empty parentheses as an operand carry no value: the operators refuse them with 2.
static bool ReportEmptyOperand(Ref<SemBase> left, Ref<SemBase> right) {
  // True means the error has been reported and the caller must stop before it touches either
  // operand. The place is the current line, as an empty handle has no location to ask for.
  if (left && right) return false;
  SimpleVector<string> params = ErrorWords(TypeOrUnknown(left).ToString(), TypeOrUnknown(right).ToString());
  Error(kErrTypeMismatch, SourceLocation(current_line()), params);
  return true;
}

// ObjectBinop sends the operators not listed here to ObjectArithmetic, and CompileStringOperator
// refuses them once a join has been dealt with.
static bool IsComparison(BinaryOperatorCode op) {
  return op == kOpEqual || op == kOpNotEqual || op == kOpLess || op == kOpGreater ||
         op == kOpLessEqual || op == kOpGreaterEqual;
}

Ref<SemBase> CompileStringLiteral(Ref<SemBase> literal) { return literal; }

// Folding.

static Ref<SemBase> BooleanConstant(bool b, SourceLocation const& location) {
  return SemValue::New(b ? gTacTrue : gTacFalse, &location);
}

static Ref<SemBase> IntegerConstant(int32_t v, SourceLocation const& location) {
  return SemValue::New(gContext->GetLiteral(static_cast<long>(v)), &location);
}

static Ref<SemBase> DoubleConstant(double v, SourceLocation const& location) {
  return SemValue::New(gContext->GetLiteral(IRValue::Double(v), IRDataType(DoubleType)), &location);
}

// Reads a constant as a 32-bit integer. The switch is on the constant's own type, which says which
// form of the value is stored; floats are cut to an integer.
long GetLongValue(Ref<SemBase> constant) {
  IRValue v = constant->GetValue();
  switch (constant->GetType().GetMainType()) {
    case DoubleType: return TruncateToInt32(v.GetDouble());
    case SingleType: return TruncateToInt32(v.GetSingle());
    default: return v.GetSInt32();
  }
}

// A 32-bit integer and a Single both fit into a double without loss, so a mixed fold such as 1 +
// 0.5 starts from exact operands.
double GetDoubleValue(Ref<SemBase> constant) {
  IRValue v = constant->GetValue();
  switch (constant->GetType().GetMainType()) {
    case DoubleType: return v.GetDouble();
    case SingleType: return v.GetSingle();
    default: return v.GetSInt32();
  }
}

// Integer \ and Mod as folds give them. A zero divisor and the one quotient that does not fit
// (-2147483648 \ -1) have defined answers here; C++ division would be undefined there. Mod by 0
// gives the dividend, as the generated remainder does at run time.
static int32_t FoldIntegerDivide(int32_t l, int32_t r) {
  if (r == 0) return l >= 0 ? INT32_MAX : INT32_MIN;
  if (l == INT32_MIN && r == -1) return INT32_MIN;
  return l / r;
}

static int32_t FoldModulo(int32_t l, int32_t r) {
  if (r == 0) return l;
  // Division by -1 leaves no remainder, and -2147483648 % -1 would be undefined in C++. Otherwise
  // the remainder takes the dividend's sign: -7 Mod 3 gives -1.
  if (r == -1) return 0;
  return l % r;
}

static Ref<SemBase> FoldIntegers(int32_t l, BinaryOperatorCode op, int32_t r, SourceLocation const& at) {
  // Two's complement wrap-around: the arithmetic runs on unsigned words.
  uint32_t ul = static_cast<uint32_t>(l);
  uint32_t ur = static_cast<uint32_t>(r);
  switch (op) {
    case kOpEqual: return BooleanConstant(l == r, at);
    case kOpNotEqual: return BooleanConstant(l != r, at);
    case kOpLess: return BooleanConstant(l < r, at);
    case kOpGreater: return BooleanConstant(l > r, at);
    case kOpLessEqual: return BooleanConstant(l <= r, at);
    case kOpGreaterEqual: return BooleanConstant(l >= r, at);
    // 2147483647 + 1 wraps to -2147483648 here, where signed addition in C++ would be undefined.
    case kOpAdd: return IntegerConstant(static_cast<int32_t>(ul + ur), at);
    case kOpSubtract: return IntegerConstant(static_cast<int32_t>(ul - ur), at);
    case kOpMultiply: return IntegerConstant(static_cast<int32_t>(ul * ur), at);
    // The / operator gives a Double even for two Integers: 7 / 2 folds to 3.5. The operands are
    // made double first, so a zero divisor gives an infinity or a NaN and no integer division
    // takes place.
    case kOpDivide: return DoubleConstant(static_cast<double>(l) / static_cast<double>(r), at);
    case kOpIntegerDivide: return IntegerConstant(FoldIntegerDivide(l, r), at);
    case kOpModulo: return IntegerConstant(FoldModulo(l, r), at);
    case kOpPower: return DoubleConstant(pow(static_cast<double>(l), static_cast<double>(r)), at);
    // An empty handle means that no fold exists, and CompileBinop goes on to its general path.
    default: return Ref<SemBase>();
  }
}

static Ref<SemBase> FoldDoubles(double l, BinaryOperatorCode op, double r, SourceLocation const& at) {
  switch (op) {
    // C++ comparisons already answer false for a NaN, and true for <>.
    case kOpEqual: return BooleanConstant(l == r, at);
    case kOpNotEqual: return BooleanConstant(l != r, at);
    case kOpLess: return BooleanConstant(l < r, at);
    case kOpGreater: return BooleanConstant(l > r, at);
    case kOpLessEqual: return BooleanConstant(l <= r, at);
    case kOpGreaterEqual: return BooleanConstant(l >= r, at);
    case kOpAdd: return DoubleConstant(l + r, at);
    case kOpSubtract: return DoubleConstant(l - r, at);
    case kOpMultiply: return DoubleConstant(l * r, at);
    case kOpDivide: return DoubleConstant(l / r, at);
    case kOpIntegerDivide: return IntegerConstant(FoldIntegerDivide(TruncateToInt32(l), TruncateToInt32(r)), at);
    case kOpModulo: return IntegerConstant(FoldModulo(TruncateToInt32(l), TruncateToInt32(r)), at);
    case kOpPower: return DoubleConstant(pow(l, r), at);
    default: return Ref<SemBase>();
  }
}

static Ref<SemBase> FoldStrings(string const& l, BinaryOperatorCode op, string const& r, SourceLocation const& at) {
  // Letter case is ignored in comparisons and kept in a join; a fold must agree with run time.
  int order = CompareScriptText(l, r);
  switch (op) {
    case kOpEqual: return BooleanConstant(order == 0, at);
    case kOpNotEqual: return BooleanConstant(order != 0, at);
    case kOpLess: return BooleanConstant(order < 0, at);
    case kOpGreater: return BooleanConstant(order > 0, at);
    case kOpLessEqual: return BooleanConstant(order <= 0, at);
    case kOpGreaterEqual: return BooleanConstant(order >= 0, at);
    // A join does not come here, as ConstantBinop handles it first; the remaining arithmetic
    // operators have no fold on text.
    default: return Ref<SemBase>();
  }
}

Ref<SemBase> ConstantBinop(Ref<SemBase> left, unsigned long op, Ref<SemBase> right,
                           IRDataType common, SourceLocation location) {
  // The common type, not the type of either operand, picks the fold, so an Integer and a Double
  // meet in FoldDoubles. An empty handle in return is no error in itself: CompileBinop then
  // compiles the operator as if the operands were not constant.
  switch (common.GetMainType()) {
    case StringType:
      // A join reads no text: a chain's partial texts are never made.
      if (op == kOpAdd) return FoldStringJoin(left, right, location);
      return FoldStrings(left->GetValue().text, op, right->GetValue().text, location);
    case BooleanType:
    case ColorType: {
      // Boolean words compare by truth, Colors by all 32 bits.
      int32_t l = left->GetValue().GetSInt32();
      int32_t r = right->GetValue().GetSInt32();
      // Boolean words 1 and -1 are both true and so count as equal; as Colors the same two words
      // would differ.
      bool same = common.GetMainType() == BooleanType ? (l != 0) == (r != 0) : l == r;
      if (op == kOpEqual) return BooleanConstant(same, location);
      if (op == kOpNotEqual) return BooleanConstant(!same, location);
      return Ref<SemBase>();
    }
    case IntegerType:
      return FoldIntegers(GetLongValue(left), op, GetLongValue(right), location);
    case SingleType:
    case DoubleType:
      // Single operands are widened first, and the arithmetic folds answer a Double constant for
      // them too.
      return FoldDoubles(GetDoubleValue(left), op, GetDoubleValue(right), location);
    default:
      return Ref<SemBase>();
  }
}

// Binary operators.

enum OperandKind { kIntegerKind, kFloatKind, kEqualityOnlyKind, kNoKind };

// Strings and objects fall to kNoKind; CompileBinop has sent both elsewhere before it asks for the
// kind.
static OperandKind KindOf(IRDataType const& common) {
  switch (common.GetMainType()) {
    case IntegerType: return kIntegerKind;
    case SingleType:
    case DoubleType: return kFloatKind;
    case BooleanType:
    case ColorType: return kEqualityOnlyKind;
    default: return kNoKind;
  }
}

// The opcode of an operator on a common type; false when the type does not support it. > and >=
// come back as < and <= with swapped set.
static bool ChooseOpcode(BinaryOperatorCode op, OperandKind kind, TacOpcode* opcode, bool* swapped) {
  *swapped = op == kOpGreater || op == kOpGreaterEqual;
  bool isInt = kind == kIntegerKind;
  switch (op) {
    case kOpDivide: *opcode = DivD; return true;
    case kOpPower: *opcode = PowD; return true;
    case kOpIntegerDivide: *opcode = DivI; return true;
    case kOpModulo: *opcode = ModI; return true;
    default: break;
  }
  if (kind == kNoKind) return false;
  // Boolean and Color have no order and no arithmetic; equality compares their 32-bit words with
  // the integer opcodes.
  if (kind == kEqualityOnlyKind) {
    if (op == kOpEqual) *opcode = EQI;
    else if (op == kOpNotEqual) *opcode = NEI;
    else return false;
    return true;
  }
  switch (op) {
    case kOpEqual: *opcode = isInt ? EQI : EQD; return true;
    case kOpNotEqual: *opcode = isInt ? NEI : NED; return true;
    // a > b is compiled as b < a with the operands exchanged. Compiling it as the opposite of a <=
    // b would be wrong for a NaN, where both comparisons are false.
    case kOpLess:
    case kOpGreater: *opcode = isInt ? LTI : LTD; return true;
    case kOpLessEqual:
    case kOpGreaterEqual: *opcode = isInt ? LEI : LED; return true;
    case kOpAdd: *opcode = isInt ? AddI : AddD; return true;
    case kOpSubtract: *opcode = isInt ? SubI : SubD; return true;
    case kOpMultiply: *opcode = isInt ? MulI : MulD; return true;
    default: return false;
  }
}

static void CompileStringOperator(Ref<SemBase> left, BinaryOperatorCode op, Ref<SemBase> right,
                                  Ref<SemBase> result, SourceLocation const& location) {
  // Both conversions come before both arguments: nothing may run between the PutParams and the
  // call that takes them.
  Ref<SemBase> l = CompileRefAs(left, IRDataType(StringType), result);
  Ref<SemBase> r = CompileRefAs(right, IRDataType(StringType), result);
  // Left before right: the join depends on this order, and so does the sign of the comparison's
  // answer.
  result->AddLine(PutParam, l->GetAddr(), nilTacAddr, nilTacAddr);
  result->AddLine(PutParam, r->GetAddr(), nilTacAddr, nilTacAddr);
  TacAddr const* into = result->GetAddr();
  if (op == kOpAdd) {
    result->AddLine(Intrinsic, IntrinsicTacAddr(kIntrinsic_RuntimeAddString), nilTacAddr, into);
    return;
  }
  // Of the arithmetic operators, - and * on two strings end here. For /, \, Mod and ^ CompileBinop
  // has already set a numeric common type, so those do not reach this function.
  if (!IsComparison(op)) {
    Error(kErrBadOperandTypes, location);
    return;
  }
  // The runtime answers a number whose relation to 0 is that of the left text to the right one.
  // With -1, a < b becomes -1 < 0 and is true; a > b becomes 0 < -1 and is false.
  TacAddr const* t = result->NewTemp(IRDataType(IntegerType), nullptr)->GetAddr();
  result->AddLine(Intrinsic, IntrinsicTacAddr(kIntrinsic_RuntimeStringCompare), nilTacAddr, t);
  switch (op) {
    case kOpEqual: result->AddLine(EQI, t, gTacZero, into); break;
    case kOpNotEqual: result->AddLine(NEI, t, gTacZero, into); break;
    case kOpLess: result->AddLine(LTI, t, gTacZero, into); break;
    case kOpLessEqual: result->AddLine(LEI, t, gTacZero, into); break;
    case kOpGreater: result->AddLine(LTI, gTacZero, t, into); break;
    default: result->AddLine(LEI, gTacZero, t, into); break;  // >=
  }
}

// The order of the steps matters. Empty operands are refused before their types are read, objects
// are sent off before a missing common type counts as an error, and folding comes before the
// common type is changed for the operator.
Ref<SemBase> CompileBinop(Ref<SemBase> left, unsigned long op, Ref<SemBase> right) {
  if (ReportEmptyOperand(left, right)) return SemCode::New(IRDataType(NullType), nullptr);
  IRDataType leftType = left->GetType();
  IRDataType rightType = right->GetType();
  IRDataType common = ComputeCommonType(leftType, rightType);
  // A ByRef operand counts as an object too when the reference leads to one.
  bool leftIsObject = leftType.GetMainType() == ObjectType ||
                      (leftType.GetMainType() == ReferenceType && leftType.GetElementType() == ObjectType);
  bool rightIsObject = rightType.GetMainType() == ObjectType ||
                       (rightType.GetMainType() == ReferenceType && rightType.GetElementType() == ObjectType);
  // An object and an Integer may have no common type and still be valid, as the class can have an
  // operator method that takes an Integer.
  if (common.GetMainType() == ObjectType || (common.Null() && (leftIsObject || rightIsObject))) {
    return ObjectBinop(left, op, right);
  }
  SourceLocation location = left->Location() + right->Location();
  if (common.Null()) {
    SimpleVector<string> params = ErrorWords(leftType.ToString(), rightType.ToString());
    Error(kErrTypeMismatch, location, params);
    return SemCode::New(IRDataType(NullType), nullptr);
  }
  if (left->IsConstant() && right->IsConstant()) {
    Ref<SemBase> folded = ConstantBinop(left, op, right, common, location);
    if (folded) return folded;
  }
  IRDataType resultType = common;
  // From here on common is the type both operands are converted to, and resultType the type of the
  // answer. For 7 / 2 with variables both are Double; for a comparison only the result becomes
  // Boolean and the operands keep their common type.
  if (op == kOpDivide || op == kOpPower) {
    common = resultType = IRDataType(DoubleType);
  } else if (op == kOpIntegerDivide || op == kOpModulo) {
    common = resultType = IRDataType(IntegerType);
  } else if (IsComparison(op)) {
    resultType = kBooleanType;
  }
  Ref<SemBase> result = SemCode::New(resultType, &location);
  // The result's temporary may still hold a string from an earlier pass of a loop, so it is
  // released before the operator writes to it.
  ResetReturnTemp(result->GetAddr(), result);
  if (common.GetMainType() == StringType) {
    CompileStringOperator(left, op, right, result, location);
    return result;
  }
  TacOpcode opcode = Noop;
  bool swapped = false;
  bool supported = ChooseOpcode(op, KindOf(common), &opcode, &swapped);
  // The exchange comes before the conversions and so affects the order of the operands' code: for
  // a + b the code of b runs first, while for a > b, compiled as b < a, that of a does.
  if (swapped) Swap(left, right);
  // The right operand is converted first, so its code runs first.
  Ref<SemBase> r = CompileRefAs(right, common, result);
  Ref<SemBase> l = CompileRefAs(left, common, result);
  // Reported after the conversions; the result then keeps its type but gets no line that computes
  // it.
  if (!supported) {
    Error(kErrBadOperandTypes, location);
    return result;
  }
  result->AddLine(opcode, l->GetAddr(), r->GetAddr(), result->GetAddr());
  return result;
}

// Unary minus.

Ref<SemBase> ConstantNegation(Ref<SemBase> constant) {
  IRValue value = constant->GetValue();
  IRDataType type = constant->GetType();
  switch (type.GetMainType()) {
    case IntegerType:
      // Two's complement: -2147483648 negates to itself.
      return SemValue::New(gContext->GetLiteral(static_cast<long>(static_cast<int32_t>(
                               0u - static_cast<uint32_t>(value.GetSInt32())))),
                           nullptr);
    case SingleType:
      // Flipping the sign bit also turns 0.0 into -0.0, which 0 - x would not do. The top byte is
      // the last one because the value is stored with its low byte first.
      value.bytes[3] ^= 0x80;  // the sign bit of the 32-bit float
      return SemValue::New(gContext->GetLiteral(value, type), nullptr);
    case DoubleType:
      value.bytes[7] ^= 0x80;  // the sign bit of the 64-bit float
      return SemValue::New(gContext->GetLiteral(value, type), nullptr);
    default:
      Error(kErrBadOperandTypes, constant->Location());
      return SemCode::New(type, nullptr);
  }
}

// Negation has no second operand, so the lookup gets an empty handle and matches the method on the
// receiver alone. The nil test goes on the receiver just before the call.
Ref<SemBase> ObjectNegation(Ref<SemBase> object) {
  FunctionDeclaration* method = LookupOperatorMethod(object, string("Operator_Negate"), Ref<SemBase>());
  if (method) return CompileCall(method, CheckForNilObject(object));
  Error(kErrBadOperandTypes, object->Location());
  return SemCode::New(IRDataType(NullType), nullptr);
}

Ref<SemBase> CompileNegation(Ref<SemBase> operand) {
  if (!operand) {
    SimpleVector<string> params = ErrorWords(IRDataType(NullType).ToString());
    Error(kErrTypeMismatch, SourceLocation(current_line()), params);
    return SemCode::New(IRDataType(NullType), nullptr);
  }
  IRDataType t = operand->GetType();
  bool byRef = t.GetMainType() == ReferenceType;
  IRDataType valueType = byRef ? t.AsElement() : t;
  // The type behind a reference is looked at, so that a ByRef object finds its Operator_Negate as
  // well.
  if (valueType.GetMainType() == ObjectType) return ObjectNegation(operand);
  if (operand->IsConstant()) return ConstantNegation(operand);
  Ref<SemBase> result = SemCode::New(valueType, nullptr);
  // A ByRef operand is an address; the number has to be loaded from it first, and the opcode is
  // then chosen by the type of the loaded value.
  if (byRef) {
    operand = CompileRefAs(operand, valueType, result);
    t = operand->GetType();
  }
  TacOpcode opcode = Noop;
  if (t.GetMainType() == IntegerType) {
    opcode = NegI;
  } else if (t.IsFloat()) {
    opcode = NegD;
  } else {
    // Boolean, Color and String operands end here. opcode stays Noop, so no negation line is added
    // below.
    Error(kErrBadOperandTypes, operand->Location());
  }
  if (operand->Code()) result->Append(operand);
  if (opcode != Noop) result->AddLine(opcode, operand->GetAddr(), nilTacAddr, result->GetAddr());
  return result;
}

// Boolean operators.

static bool IsBooleanConstant(Ref<SemBase> value) {
  // A constant of another type does not fold; it goes through the conversion to Boolean like any
  // other operand.
  return value->IsConstant() && value->GetType() == kBooleanType;
}

static bool Truth(Ref<SemBase> value) { return value->GetValue().GetSInt32() != 0; }

// And and Or share one layout: decided is the value the left operand settles the result with
// (False for And, True for Or); the right operand's code lies after the first test.
static Ref<SemBase> ShortCircuit(Ref<SemBase> left, Ref<SemBase> right, bool isAnd) {
  if (ReportEmptyOperand(left, right)) return SemCode::New(kBooleanType, nullptr);
  SourceLocation location = left->Location() + right->Location();
  // Both sides have to be constant. With one constant side the general layout is still built, so
  // the other side is compiled and its type converted as usual.
  if (IsBooleanConstant(left) && IsBooleanConstant(right)) {
    bool value = isAnd ? Truth(left) && Truth(right) : Truth(left) || Truth(right);
    return BooleanConstant(value, location);
  }
  TacAddr const* decidedLabel = NewLabel();
  TacAddr const* end = NewLabel();
  // And leaves for decidedLabel as soon as an operand is False, Or as soon as one is not False.
  // Both tests compare with False, so any nonzero word counts as true.
  TacOpcode test = isAnd ? IfEQI : IfNEI;
  TacAddr const* decided = isAnd ? gTacFalse : gTacTrue;
  TacAddr const* otherwise = isAnd ? gTacTrue : gTacFalse;
  Ref<SemBase> result = SemCode::New(kBooleanType, &location);
  TacAddr const* t = result->GetAddr();
  Ref<SemBase> l = CompileRefAs(left, kBooleanType, result);
  // This jump is what keeps the right side from running: in False And f() it goes straight to
  // decidedLabel, past the code of f. The right operand must therefore not be converted before
  // this line.
  result->AddLine(test, l->GetAddr(), gTacFalse, decidedLabel);
  Ref<SemBase> r = CompileRefAs(right, kBooleanType, result);
  result->AddLine(test, r->GetAddr(), gTacFalse, decidedLabel);
  // Reached when neither test jumped: both operands true for And, both false for Or. The jump then
  // keeps the store of the decided value from overwriting this one.
  result->AddLine(Store, otherwise, nilTacAddr, t);
  result->AddLine(Jump, nilTacAddr, nilTacAddr, end);
  result->AddLine(Label, decidedLabel, nilTacAddr, nilTacAddr);
  result->AddLine(Store, decided, nilTacAddr, t);
  result->AddLine(Label, end, nilTacAddr, nilTacAddr);
  return result;
}

Ref<SemBase> CompileAnd(Ref<SemBase> left, Ref<SemBase> right) { return ShortCircuit(left, right, true); }

Ref<SemBase> CompileOr(Ref<SemBase> left, Ref<SemBase> right) { return ShortCircuit(left, right, false); }

Ref<SemBase> CompileNot(Ref<SemBase> operand) {
  if (!operand) {
    // The same empty handle is passed twice, so the report is certain and names the null type for
    // both operands.
    ReportEmptyOperand(operand, operand);
    return SemCode::New(kBooleanType, nullptr);
  }
  if (IsBooleanConstant(operand)) return BooleanConstant(!Truth(operand), operand->Location());
  Ref<SemBase> result = SemCode::New(kBooleanType, nullptr);
  Ref<SemBase> x = CompileRefAs(operand, kBooleanType, result);
  // Not is a comparison with False, so any nonzero word gives False, not the word with its bits
  // turned round.
  result->AddLine(EQI, x->GetAddr(), gTacFalse, result->GetAddr());
  return result;
}

// Operators on objects.

struct OperatorMethodNames {
  BinaryOperatorCode op;
  const char* left;   // called as left.M(right)
  const char* right;  // called as right.M(left)
};

// One row per operator. The Right names serve an object on the right side: in 2 - o, with nothing
// suitable on the left, o.Operator_SubtractRight(2) is called.
static const OperatorMethodNames kArithmeticMethods[] = {
    {kOpAdd, "Operator_Add", "Operator_AddRight"},
    {kOpSubtract, "Operator_Subtract", "Operator_SubtractRight"},
    {kOpMultiply, "Operator_Multiply", "Operator_MultiplyRight"},
    {kOpDivide, "Operator_Divide", "Operator_DivideRight"},
    {kOpIntegerDivide, "Operator_IntegerDivide", "Operator_IntegerDivideRight"},
    {kOpModulo, "Operator_Modulo", "Operator_ModuloRight"},
    {kOpPower, "Operator_Power", "Operator_PowerRight"},
};

// Answers nullptr for a receiver that is no object, an unknown class, a missing name or arguments
// that fit no variant. It does not report these, so a caller can ask the other operand before it
// gives up.
FunctionDeclaration* LookupOperatorMethod(Ref<SemBase> receiver, string name, Ref<SemBase> other) {
  IRDataType type = receiver->GetType();
  if (type.GetMainType() == ReferenceType) type = type.AsElement();
  if (type.GetMainType() != ObjectType) return nullptr;
  ClassDeclaration* cls = FindClass(type.GetClass());
  if (!cls) return nullptr;
  // A method that exists under this name may still not take the other operand;
  // SelectAppropriateVariant decides that below.
  MethodCandidates candidates = cls->LookupMethodsByBase(name, PlainMethods);
  if (!candidates) return nullptr;
  // Stand-ins: the operands themselves stay out of the probe's list, and a long o + o + ... chain
  // copies no earlier code at each step.
  Ref<SemBase> args = other ? ConcatList(ChoiceStandIn(receiver), ChoiceStandIn(other)) : receiver;
  FunctionDeclaration* method = SelectAppropriateVariant(candidates, args, ValueRequired, nullptr);
  // A method out of reach is reported but still returned. With nullptr the caller would go on to
  // the other operand or add a second error about operand types.
  if (method && !CurrentlyHasPermissionToAccess(cls, method->GetScope())) {
    SourceLocation span = other ? receiver->Location() + other->Location() : receiver->Location();
    Error(kErrMethodNotAccessible, span);
  }
  return method;
}

Ref<SemBase> ObjectArithmetic(Ref<SemBase> left, unsigned long op, Ref<SemBase> right) {
  for (OperatorMethodNames const& names : kArithmeticMethods) {
    if (names.op != op) continue;
    FunctionDeclaration* method = LookupOperatorMethod(left, string(names.left), right);
    // The left operand's method wins when both sides have a fitting one. Only the receiver is
    // tested for nil; the other operand is passed on as it is, so the method may receive Nil.
    if (method) return CompileCall(method, ConcatList(CheckForNilObject(left), right));
    method = LookupOperatorMethod(right, string(names.right), left);
    if (method) return CompileCall(method, ConcatList(CheckForNilObject(right), left));
    // No later row can match the same operator, so the loop ends and the error below is reported.
    break;
  }
  Error(kErrBadOperandTypes, left->Location() + right->Location());
  return SemCode::New(IRDataType(NullType), nullptr);
}

// Compares through Operator_Compare of the left operand, else of the right one, else by the
// references themselves. Each road ends in a pair a, b, and the shared switch at the end compares
// the two. A method's answer is paired with zero.
Ref<SemBase> ObjectComparison(Ref<SemBase> left, unsigned long op, Ref<SemBase> right) {
  SourceLocation span = left->Location() + right->Location();
  Ref<SemBase> result = SemCode::New(kBooleanType, &span);
  TacAddr const* t = result->GetAddr();
  if (left->GetType().Null() || right->GetType().Null()) {
    Error(kErrBadOperandTypes, span);
    return result;
  }
  // The operands are used several times below, by the nil guard, the reference comparison and the
  // call, so their code is put into the result once, left before right.
  left = FlattenExpression(result, left);
  right = FlattenExpression(result, right);
  // A ByRef operand's own operand holds the caller's address: the nil guard and the reference
  // comparison must see the object it refers to.
  if (left->GetType().GetMainType() == ReferenceType) left = CompileDereference(left, result);
  if (right->GetType().GetMainType() == ReferenceType) right = CompileDereference(right, result);
  string compare("Operator_Compare");
  TacAddr const* end = nullptr;
  Ref<SemBase> a, b;
  // Road A on the left operand, road B (mirrored) on the right one.
  for (int road = 0; road < 2 && !a; ++road) {
    // On the second road the roles are exchanged, and so is the pair at the end. For left < right
    // with right's method answering 1, right is the greater one: a is 0, b is 1, and 0 < 1 is
    // true.
    Ref<SemBase> receiver = road == 0 ? left : right;
    Ref<SemBase> other = road == 0 ? right : left;
    FunctionDeclaration* method = LookupOperatorMethod(receiver, compare, other);
    if (!method) continue;
    if (op == kOpEqual || op == kOpNotEqual) {
      // A nil receiver compares the two references and skips the call.
      end = NewLabel();
      TacAddr const* call = NewLabel();
      // Equality has to work with a nil receiver, so that o = Nil can be asked without raising. If
      // o is nil, the references are compared, the answer is stored in t and the jump passes over
      // the call.
      result->AddLine(IfNEI, receiver->GetAddr(), gTacZero, call);
      result->AddLine(op == kOpEqual ? EQI : NEI, receiver->GetAddr(), other->GetAddr(), t);
      result->AddLine(Jump, nilTacAddr, nilTacAddr, end);
      result->AddLine(Label, call, nilTacAddr, nilTacAddr);
    } else {
      // An order such as o < p has no answer for a nil receiver, so the nil-object check applies
      // here.
      receiver = CheckForNilObject(receiver);
    }
    Ref<SemBase> k = CompileCall(method, ConcatList(receiver, other));
    Ref<SemBase> value;
    TacAddr const* zero;
    // An Integer answer is compared as it is; any other type is converted to Double and gets the
    // float zero, so that both sides of the pair belong to the same family of opcodes.
    if (k->GetType().GetMainType() == IntegerType) {
      value = FlattenExpression(result, k);
      zero = gTacZero;
    } else {
      value = CompileRefAs(k, IRDataType(DoubleType), result);
      zero = gTacFloatZero;
    }
    Ref<SemBase> z = SemValue::New(zero, nullptr);
    a = road == 0 ? value : z;
    b = road == 0 ? z : value;
  }
  if (!a) {
    // Road C: the two references themselves.
    a = CompileRefAs(left, IRDataType(left->GetType().GetClass()), result);
    b = CompileRefAs(right, IRDataType(right->GetType().GetClass()), result);
    // Without a compare method, both sides must be object references; an object against a number
    // is refused here.
    if (a->GetType().GetMainType() != ObjectType || b->GetType().GetMainType() != ObjectType) {
      Error(kErrBadOperandTypes, span);
      return result;
    }
  }
  bool isFloat = a->GetType().IsFloat();  // the family is chosen by A alone
  TacAddr const* x = a->GetAddr();
  TacAddr const* y = b->GetAddr();
  switch (op) {
    case kOpEqual: result->AddLine(isFloat ? EQD : EQI, x, y, t); break;
    case kOpNotEqual: result->AddLine(isFloat ? NED : NEI, x, y, t); break;
    case kOpLess: result->AddLine(isFloat ? LTD : LTI, x, y, t); break;
    case kOpLessEqual: result->AddLine(isFloat ? LED : LEI, x, y, t); break;
    // As with numbers, > and >= use the opcodes of < and <= with x and y exchanged.
    case kOpGreater: result->AddLine(isFloat ? LTD : LTI, y, x, t); break;
    default: result->AddLine(isFloat ? LED : LEI, y, x, t); break;  // >=
  }
  // The label follows the comparison, as the path of a nil receiver has already stored its answer
  // in t and must not have it overwritten.
  if (end) result->AddLine(Label, end, nilTacAddr, nilTacAddr);
  return result;
}

Ref<SemBase> ObjectBinop(Ref<SemBase> left, unsigned long op, Ref<SemBase> right) {
  if (IsComparison(op)) return ObjectComparison(left, op, right);
  return ObjectArithmetic(left, op, right);
}

// Object creation.

static void AppendGroup(MethodCandidates& into, MethodCandidates const& group) {
  // The target list is made only when there is a group to add, and the entries are copied into it,
  // so the list the class lookup answered is left unchanged.
  if (!group) return;
  if (!into && !into.BindNewObject(NewNoted<SimpleVector<FunctionDeclaration*>>())) return;
  for (unsigned int i = 0; i < group->size(); ++i)
    if (!into->push_back((*group)[i])) return;  // refused: the compile has failed
}

// The allocation method "New": the current class's inside a class, the module's outside.
static FunctionDeclaration* AllocationMethod(Ref<SemBase> record, Ref<SemBase>* args) {
  MethodCandidates candidates;
  string name("New");
  // Inside a class, New is called on the current object, so self goes in front of the class
  // record; a module's New gets the record alone.
  if (gContext->inClass && gContext->currentClass) {
    candidates = gContext->currentClass->LookupMethodsByBase(name, PlainMethods);
    *args = ConcatList(CompileSelf(), record);
  } else if (gContext->CurrentModule()) {
    candidates = gContext->CurrentModule()->LookupMethodsByBase(name, PlainMethods);
    *args = record;
  }
  // Without a fitting New the answer is nullptr, and CompileNew allocates through the runtime
  // intrinsic instead.
  if (!candidates || candidates->size() == 0) return nullptr;
  return SelectAppropriateVariant(candidates, *args, ValueRequired, nullptr);
}

// Works in two parts: allocation puts the new object into the result's temporary t, then the
// constructor is called with t as its first argument. t stays the value of the whole expression,
// whatever the constructor does.
Ref<SemBase> CompileNew(Ref<SemBase> className, Ref<SemBase> arguments, bool runConstructor) {
  Ref<SemBase> result = SemCode::New(className->GetType(), nullptr);
  TacAddr const* t = result->GetAddr();
  ResetReturnTemp(t, result);
  Ref<SemBase> record = LookupClassRecord(className->toString());
  ClassDeclaration* cls = FindClass(className->toString());
  if (!cls) {
    Error(kErrUnknownClass, className->Location());
    return result;
  }
  // These two errors do not end the method; the allocation is still compiled, so that the
  // expression keeps its class type.
  if (cls->IsInterface()) Error(kErrNewOfInterface, className->Location());
  if (cls->IsAbstract()) Error(kErrNewOfAbstract, className->Location());

  Ref<SemBase> allocationArgs;
  FunctionDeclaration* allocator = AllocationMethod(record, &allocationArgs);
  if (allocator) {
    // The object's one reference moves from the call's temporary to T.
    Ref<SemBase> k = CompileCall(allocator, allocationArgs);
    result->Append(k);
    result->AddLine(Store, k->GetAddr(), nilTacAddr, t);
    // Clearing the call's temporary is the second half of the move. Without it two temporaries
    // would claim a single reference.
    result->AddLine(Store, gTacZero, nilTacAddr, k->GetAddr());
  } else {
    result->Append(record);
    result->AddLine(PutParam, record->GetAddr(), nilTacAddr, nilTacAddr);
    result->AddLine(Intrinsic, IntrinsicTacAddr(kIntrinsic_RuntimeNewObject), nilTacAddr, t);
  }
  if (!runConstructor) return result;

  // Noted before the list is built, as constructorArgs always holds at least the object.
  bool argumentsGiven = static_cast<bool>(arguments);
  // The arguments' chain comes along whole: appending its items one by one would link the last
  // item to itself.
  Ref<SemBase> constructorArgs = ConcatList(SemValue::New(t, nullptr), arguments);
  bool found = false;
  FunctionDeclaration* chosen = nullptr;
  // Up the chain; the half-speed walker ends a parent chain that still loops.
  ClassDeclaration* slow = cls;
  bool advanceSlow = false;
  // The walk stops at the first level with a fitting constructor, so a parent's constructor serves
  // when the class itself has none that takes these arguments.
  for (ClassDeclaration* level = cls; level && !chosen; level = level->GetParent()) {
    MethodCandidates candidates;
    // A constructor may be named after its class or be called Constructor. Both groups go into one
    // list, so the best match is chosen among them together.
    AppendGroup(candidates, level->LookupMethodsByBase(level->GetName(), PlainMethods));
    AppendGroup(candidates, level->LookupMethodsByBase(string("Constructor"), PlainMethods));
    if (candidates && candidates->size() > 0) {
      found = true;
      chosen = SelectAppropriateVariant(candidates, constructorArgs, NoValue, nullptr);
    }
    // slow takes one step for every two of level. In a loop A, B, A the fourth pass moves slow
    // from B to A, which is also the parent of level B, and the walk ends. In a chain that ends,
    // slow stays behind and the two never meet.
    if (advanceSlow) {
      slow = slow->GetParent();
      if (slow == level->GetParent()) break;
    }
    advanceSlow = !advanceSlow;
  }
  if (chosen) {
    // Access is judged from the class being created, even when the constructor was found in one of
    // its parents.
    if (!CurrentlyHasPermissionToAccess(cls, chosen->GetScope())) {
      Error(kErrMethodNotAccessible, className->Location() + constructorArgs->Location());
    }
    result->Append(CompileCall(chosen, constructorArgs));
  } else if (found || argumentsGiven) {
    // A class with no constructor anywhere in its chain may be created without arguments. It is an
    // error when constructors exist but none fits, or when arguments are given with nothing to
    // take them.
    Error(kErrNoMatchingVariant, constructorArgs->Location());
  }
  return result;
}

// Class references and type tests.

Ref<SemBase> CompileClassReference(Ref<SemBase> name) { return LookupClassRecord(name->toString()); }

Ref<SemBase> CompileIsA(Ref<SemBase> object, Ref<SemBase> className) {
  Ref<SemBase> result = SemCode::New(kBooleanType, nullptr);
  object = CompileRefAs(object, IRDataType(ObjectType), result);
  // IsA Object: a nil class record, which every object that is not nil passes.
  TacAddr const* record = gTacZero;
  // The record's code is appended before the first PutParam, so that nothing stands between the
  // parameters and the call.
  if (className) {
    Ref<SemBase> lookup = LookupClassRecord(className->toString());
    result->Append(lookup);
    record = lookup->GetAddr();
  }
  // The object goes first and the class record second; a nil object is passed on without a nil
  // check.
  result->AddLine(PutParam, object->GetAddr(), nilTacAddr, nilTacAddr);
  result->AddLine(PutParam, record, nilTacAddr, nilTacAddr);
  result->AddLine(Intrinsic, IntrinsicTacAddr(kIntrinsic_RuntimeObjectIsa), nilTacAddr, result->GetAddr());
  return result;
}

// Is compares the two references and nothing else: Operator_Compare is not consulted, and nil
// operands raise nothing. Two different objects are therefore not the same here, even where =
// finds them equal.
Ref<SemBase> CompileIs(Ref<SemBase> left, Ref<SemBase> right) {
  if (ReportEmptyOperand(left, right)) return SemCode::New(kBooleanType, nullptr);
  Ref<SemBase> result = SemCode::New(kBooleanType, nullptr);
  Ref<SemBase> l = CompileRefAs(left, IRDataType(ObjectType), result);
  Ref<SemBase> r = CompileRefAs(right, IRDataType(ObjectType), result);
  result->AddLine(EQI, l->GetAddr(), r->GetAddr(), result->GetAddr());
  return result;
}
