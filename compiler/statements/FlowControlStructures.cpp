#include "compiler/statements/FlowControlStructures.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "compiler/expressions/Arrays.h"
#include "compiler/expressions/Expressions.h"
#include "compiler/expressions/Namespaces.h"
#include "compiler/expressions/TypeConversions.h"
#include "compiler/frontend/Parser.h"
#include "compiler/model/Intrinsics.h"
#include "compiler/model/LabelUtilities.h"
#include "compiler/model/ParserError.h"
#include "compiler/model/SrcContext.h"
#include "compiler/model/SymbolUtilities.h"

// A script array holds its method table at byte 4; slot 10 of the table is the upper bound.
constexpr long kArrayMethodTableOffset = 4;
constexpr long kArrayUpperBoundSlotOffset = 40;

static Ref<SemBase> NewCode() { return SemCode::New(IRDataType(), nullptr); }

// A value that failed to compile has no operand; the compile has failed, so any will do.
static TacAddr const* AddrOf(Ref<SemBase> value) { return value ? value->GetAddr() : nilTacAddr; }

static void AppendCode(Ref<SemBase> head, Ref<SemBase> code) {
  if (code && code->Code()) head->Append(code);
}

// The condition as a Boolean, its temporaries released right after the test's code.
static TacAddr const* AppendCondition(Ref<SemBase> head, Ref<SemBase> condition) {
  Ref<SemBase> code = NewCode();
  Ref<SemBase> test = CompileRefAs(condition, IRDataType(BooleanType), code);
  head->Append(FilterTemporaryVariables(code));
  return AddrOf(test);
}

// ---- Nil receivers

Ref<SemBase> CheckForNilObject(Ref<SemBase> value) {
  if (!value || !gContext->languageOptions.nilObjectChecking) return value;
  string className = value->GetType().GetClass();
  if (className == "Variant") return value;

  Ref<SemBase> wrapper = SemCode::NewValueWrapper(value, &value->Location());
  // A ByRef receiver is tested through the object it refers to; the wrapper still answers the
  // reference, so the caller passes what it was given.
  Ref<SemBase> object = CompileRefAs(value, IRDataType(className), wrapper);
  TacAddr const* present = NewLabel();
  wrapper->AddLine(IfNEI, object->GetAddr(), gTacZero, present);
  wrapper->AddLine(Intrinsic, IntrinsicTacAddr(kIntrinsic_RuntimeNilObject), nilTacAddr, nilTacAddr);
  wrapper->AddLine(Label, present, nilTacAddr, nilTacAddr);
  return wrapper;
}

// ---- If

Ref<SemBase> CompileIf(Ref<SemBase>) { return CompileDebugEntry(NewCode()); }

Ref<SemBase> CompileEndIf(Ref<SemBase> condition, Ref<SemBase> head, Ref<SemBase> thenPart,
                          Ref<SemBase> elseIfs, Ref<SemBase> elsePart) {
  if (!head) head = CompileDebugEntry(NewCode());
  if (!condition) {
    Error(kErrIfWithoutCondition, head->Location());
    return head;
  }
  TacAddr const* end = NewLabel();
  bool branches = elseIfs || elsePart;
  TacAddr const* otherwise = branches ? NewLabel() : end;

  TacAddr const* test = AppendCondition(head, condition);
  head->AddLine(IfEQI, test, gTacFalse, otherwise);
  AppendCode(head, thenPart);
  if (branches) {
    head->AddLine(Jump, nilTacAddr, nilTacAddr, end);
    head->AddLine(Label, otherwise, nilTacAddr, nilTacAddr);
  }
  if (elseIfs) {
    Ref<SemBase> clause = elseIfs->IsList() ? elseIfs->GetContents() : elseIfs;
    for (; clause; clause = elseIfs->IsList() ? clause->GetNext() : Ref<SemBase>()) {
      if (!clause->Code()) continue;
      PatchExitLabels(*clause->Code(), end);
      head->Append(clause);
    }
  }
  AppendCode(head, elsePart);
  head->AddLine(Label, end, nilTacAddr, nilTacAddr);
  return head;
}

Ref<SemBase> CompileElseIf(Ref<SemBase> condition, Ref<SemBase> statements) {
  Ref<SemBase> clause = NewCode();
  if (condition) clause->IncludeLocation(condition->Location());
  // Not filtered: the temporaries of an ElseIf condition go with the method's locals.
  Ref<SemBase> test = CompileRefAs(condition, IRDataType(BooleanType), clause);
  TacAddr const* next = NewLabel();
  clause->AddLine(IfEQI, AddrOf(test), gTacFalse, next);
  AppendCode(clause, statements);
  clause->AddLine(Jump, nilTacAddr, nilTacAddr, gContext->GetLiteral(kUnresolvedExitTarget));
  clause->AddLine(Label, next, nilTacAddr, nilTacAddr);
  return clause;
}

// ---- Select Case

Ref<SemBase> CompileSelectCase(Ref<SemBase> selector) {
  Ref<SemBase> head = NewCode();
  if (!selector || selector->GetType().Null()) {
    // Never assigned: the tests compare against the zero every local starts with.
    // Refused (the compile has failed), the Case tests meet another selector or none.
    (void)gContext->selectStack.push_back(head->NewTemp(IRDataType(IntegerType), nullptr));
  } else {
    // A plain variable stays itself, so each test reads it as it is at that test.
    (void)gContext->selectStack.push_back(FlattenExpression(head, selector));  // refused as above
  }
  return CompileDebugEntry(head);
}

Ref<SemBase> PeekSelectExpr() {
  SimpleVector<Ref<SemBase> >& stack = gContext->selectStack;
  Ref<SemBase> top;
  if (stack.size() > 0) top = stack.peek_back();
  if (!top) {
    Error(kErrCaseWithoutSelect);
    return NewCode();
  }
  return top;
}

Ref<SemBase> CompileCase(Ref<SemBase> test, Ref<SemBase> head, Ref<SemBase> statements) {
  if (!head) head = NewCode();
  TacAddr const* next = NewLabel();
  AppendCode(head, test);
  head->AddLine(IfEQI, AddrOf(test), gTacFalse, next);
  AppendCode(head, statements);
  head->AddLine(Jump, nilTacAddr, nilTacAddr, gContext->GetLiteral(kUnresolvedExitTarget));
  head->AddLine(Label, next, nilTacAddr, nilTacAddr);
  return head;
}

Ref<SemBase> CompileCaseElse(Ref<SemBase> head, Ref<SemBase> statements) {
  if (!head) head = NewCode();
  AppendCode(head, statements);
  head->AddLine(Jump, nilTacAddr, nilTacAddr, gContext->GetLiteral(kUnresolvedExitTarget));
  SimpleVector<Ref<SemBase> >& stack = gContext->selectStack;
  Ref<SemBase> popped;
  if (stack.size() > 0) popped = stack.pop_back();
  if (!popped) Error(kErrCaseWithoutSelect, head->Location());
  // Null from here on: a later Case test reports 90 instead of comparing.
  (void)stack.push_back(Ref<SemBase>());  // the pop has left the room
  return head;
}

Ref<SemBase> CompileEndSelect(Ref<SemBase> header, Ref<SemBase> clauses) {
  Ref<SemBase> select = NewCode();
  if (header) {
    select->IncludeLocation(header->Location());
    AppendCode(select, header);
  }
  AppendCode(select, clauses);
  TacAddr const* end = NewLabel();
  select->AddLine(Label, end, nilTacAddr, nilTacAddr);
  PatchExitLabels(*select->Code(), end);
  if (gContext->selectStack.size() > 0) gContext->selectStack.pop_back();
  return select;
}

// ---- Exit, GoTo, labels

Ref<SemBase> CompileExit() {
  SimpleVector<TacAddr const*>& loops = gContext->loopExitStack;
  Ref<SemBase> code = NewCode();
  if (loops.size() > 0) {
    code->AddLine(Jump, nilTacAddr, nilTacAddr, loops.peek_back());
    return code;
  }
  // The method's default result is set after the body, before the return point this jumps to:
  // a Function left by Exit sets it here, or it would return whatever its result slot held.
  FunctionDeclaration* method = gContext->currentMethod;
  if (method && !method->GetType().Null()) {
    code->AddLine(PutRetval, method->GetType().IsFloat() ? gTacFloatZero : gTacZero, nilTacAddr,
                  nilTacAddr);
  }
  code->AddLine(Jump, nilTacAddr, nilTacAddr, gContext->GetLiteral(kFunctionReturnTarget));
  return code;
}

Ref<SemBase> CompileGoto(Ref<SemBase> name) {
  Ref<SemBase> code = NewCode();
  code->AddLine(Jump, nilTacAddr, nilTacAddr, gContext->NamedLabel(name->toString()));
  return code;
}

Ref<SemBase> CompileLabel(Ref<SemBase> name) {
  Ref<SemBase> code = NewCode();
  code->AddLine(Label, gContext->NamedLabel(name->toString()), nilTacAddr, nilTacAddr);
  return code;
}

// ---- Loops

// Refused (the compile has failed), the loop's close takes another's label or a new one.
static void OpenLoop() { (void)gContext->loopExitStack.push_back(NewLabel()); }

// The innermost loop's exit label, which leaves the stack.
static TacAddr const* CloseLoop() {
  SimpleVector<TacAddr const*>& loops = gContext->loopExitStack;
  return loops.size() > 0 ? loops.pop_back() : NewLabel();
}

// The per-pass yield to the host, decided by the option as it stands when the loop closes.
static void AppendYield(Ref<SemBase> head) {
  if (gContext->languageOptions.backgroundTasks) {
    head->AddLine(Intrinsic, IntrinsicTacAddr(kIntrinsic_YieldToHost), nilTacAddr, nilTacAddr);
  }
}

static void CheckNextName(Ref<SemBase> variable, Ref<SemBase> nextName) {
  if (nextName && nextName->toString() != variable->toString()) {
    Error(kErrNextVariableMismatch, nextName->Location());
  }
}

static Ref<SemBase> ReadVariable(Ref<SemBase> variable) {
  return CompileLookup(variable, Ref<SemBase>(), Ref<SemBase>(), ValueRequired, kErrUnknownName,
                       false);
}

static Ref<SemBase> AssignVariable(Ref<SemBase> variable, Ref<SemBase> value) {
  return CompileLookup(variable, Ref<SemBase>(), value, NoValue, kErrUnknownName, false);
}

Ref<SemBase> CompileWhileLoop(Ref<SemBase>) {
  OpenLoop();
  return CompileDebugEntry(NewCode());
}

Ref<SemBase> CompileWend(Ref<SemBase> condition, Ref<SemBase> head, Ref<SemBase> body) {
  TacAddr const* top = NewLabel();
  TacAddr const* exit = CloseLoop();
  head->AddLine(Label, top, nilTacAddr, nilTacAddr);
  TacAddr const* test = AppendCondition(head, condition);
  head->AddLine(IfEQI, test, gTacFalse, exit);
  AppendCode(head, body);
  AppendYield(head);
  head->AddLine(Jump, nilTacAddr, nilTacAddr, top);
  head->AddLine(Label, exit, nilTacAddr, nilTacAddr);
  return head;
}

Ref<SemBase> CompileDoLoop(Ref<SemBase>) {
  OpenLoop();
  return CompileDebugEntry(NewCode());
}

Ref<SemBase> CompileLoopUntil(Ref<SemBase> firstClause, Ref<SemBase> head, Ref<SemBase> body,
                              Ref<SemBase> lastClause) {
  TacAddr const* top = NewLabel();
  TacAddr const* exit = CloseLoop();
  head->AddLine(Label, top, nilTacAddr, nilTacAddr);
  if (firstClause) {
    TacAddr const* done = AppendCondition(head, firstClause);
    head->AddLine(IfNEI, done, gTacFalse, exit);
  }
  AppendCode(head, body);
  AppendYield(head);
  Ref<SemBase> tail = NewCode();
  if (lastClause) {
    TacAddr const* done = AppendCondition(tail, lastClause);
    tail->AddLine(IfEQI, done, gTacFalse, top);
  } else {
    tail->AddLine(Jump, nilTacAddr, nilTacAddr, top);
  }
  head->Append(CompileDebugEntry(tail));
  head->AddLine(Label, exit, nilTacAddr, nilTacAddr);
  return head;
}

Ref<SemBase> CompileForLoop(Ref<SemBase> variable, Ref<SemBase> start) {
  OpenLoop();
  return CompileDebugEntry(AssignVariable(variable, start));
}

// The kinds of value the increment tells apart in a loop variable or its step. Other: objects with
// operators, failed lookups.
enum class LoopValue { kInteger, kSingle, kDouble, kVariant, kOther };

static LoopValue ValueKind(Ref<SemBase> value) {
  if (!value) return LoopValue::kOther;
  IRDataType type = value->GetType();
  if (type.GetMainType() == ReferenceType) type = type.AsElement();
  if (IsVariant(type)) return LoopValue::kVariant;
  switch (type.GetMainType()) {
    case IntegerType:
    case ShortType: return LoopValue::kInteger;
    case SingleType: return LoopValue::kSingle;
    case DoubleType: return LoopValue::kDouble;
    default: return LoopValue::kOther;
  }
}

static bool IsFloatKind(LoopValue kind) { return kind == LoopValue::kSingle || kind == LoopValue::kDouble; }

// What the increment compares to tell that the new value would leave the variable's type.
enum class GuardTest {
  kValueBeforeSum,  // the old value against the bound less the step: the sum itself would wrap
  kSumWithin,       // the sum strictly inside the bounds, a NaN never
  kSumNotPast,      // the sum not past the bounds
  kSumNotBehind,    // the sum not behind the old value: a Variant's Integer arithmetic wraps
  kNone,            // objects with operators: no type to take a range from
};

// The increment's guard: the type the variable is read as and a computed step converted to
// (NullType: left to the operator), the test, and the bound a new value may not pass going up
// (To) and going down (DownTo).
struct IncrementGuard {
  SimpleDataType type;
  SimpleDataType stepType;
  GuardTest test;
  double upper;
  double lower;
};

enum GuardRow { kIntegerRow, kNarrowedRow, kSingleRow, kDoubleRow, kVariantRow, kObjectRow };

// A row per GuardRow. An Integer with a Single or Double step has a row of its own: its sum is a
// Double, tested before it is narrowed against the first values that no longer truncate into an
// Integer.
constexpr IncrementGuard kIncrementGuards[] = {
    {IntegerType, IntegerType, GuardTest::kValueBeforeSum, INT32_MAX, INT32_MIN},
    {IntegerType, DoubleType, GuardTest::kSumWithin, INT32_MAX + 1.0, INT32_MIN - 1.0},
    {SingleType, DoubleType, GuardTest::kSumNotPast, FLT_MAX, -FLT_MAX},
    {DoubleType, DoubleType, GuardTest::kSumNotPast, DBL_MAX, -DBL_MAX},
    {NullType, NullType, GuardTest::kSumNotBehind, 0, 0},
    {NullType, NullType, GuardTest::kNone, 0, 0},
};
static_assert(sizeof kIncrementGuards / sizeof kIncrementGuards[0] == kObjectRow + 1);

// An Integer or Variant step keeps an Integer variable's sum an Integer, as the operator would
// choose; a step that is no number leaves the sum to the operator.
static IncrementGuard const& GuardOf(LoopValue variable, LoopValue step) {
  GuardRow row = kObjectRow;
  if (variable == LoopValue::kVariant) {
    row = kVariantRow;
  } else if (step != LoopValue::kOther) {
    if (variable == LoopValue::kInteger) row = IsFloatKind(step) ? kNarrowedRow : kIntegerRow;
    if (variable == LoopValue::kSingle) row = kSingleRow;
    if (variable == LoopValue::kDouble) row = kDoubleRow;
  }
  return kIncrementGuards[row];
}

static Ref<SemBase> IntegerLiteral(long value) {
  return SemValue::New(gContext->GetLiteral(value), nullptr);
}

static Ref<SemBase> DoubleLiteral(double value) {
  return SemValue::New(gContext->GetLiteral(IRValue::Double(value), IRDataType(DoubleType)), nullptr);
}

// A constant's value by its own type.
static double ConstantValue(Ref<SemBase> constant) {
  IRValue value = constant->GetValue();
  switch (constant->GetType().GetMainType()) {
    case SingleType: return value.GetSingle();
    case DoubleType: return value.GetDouble();
    default: return value.GetSInt32();
  }
}

static void LeaveIf(Ref<SemBase> code, Ref<SemBase> test, TacAddr const* exit) {
  AppendCode(code, test);
  code->AddLine(IfNEI, AddrOf(test), gTacFalse, exit);
}

// An ordered comparison with a NaN is false, so a NaN is told by failing to equal itself. The
// value must be plain: it is read twice.
static void LeaveIfNaN(Ref<SemBase> code, Ref<SemBase> value, TacAddr const* exit) {
  Ref<SemBase> same = CompileBinop(value, kOpEqual, value);
  AppendCode(code, same);
  code->AddLine(IfEQI, AddrOf(same), gTacFalse, exit);
}

// Objects with operators and Variant variables. Temporaries are released before the loop can be
// left, so the tests only decide the assignment here and the jumps out come after the release.
static void AppendObjectIncrement(Ref<SemBase> tail, Ref<SemBase> variable, Ref<SemBase> current,
                                  BinaryOperatorCode op, Ref<SemBase> step, bool stepTested,
                                  bool variant, TacAddr const* exit) {
  Ref<SemBase> increment = NewCode();
  TacAddr const* away = nilTacAddr;
  TacAddr const* wrapped = nilTacAddr;
  TacAddr const* skip = NewLabel();
  if (stepTested) {
    step = FlattenExpression(increment, step);
    Ref<SemBase> test = CompileBinop(step, kOpLess, IntegerLiteral(0));
    AppendCode(increment, test);
    away = AddrOf(test);
    increment->AddLine(IfNEI, away, gTacFalse, skip);
  }
  Ref<SemBase> sum;
  if (variant) {
    current = FlattenExpression(increment, current);
    sum = FlattenExpression(increment, CompileBinop(current, op, step));
  } else {
    sum = CompileBinop(current, op, step);
  }
  // The step is not below zero here: a constant one that is makes no pass. A sum that could not
  // be made was reported already.
  variant = variant && !sum->GetType().Null();
  if (variant) {
    Ref<SemBase> behind = op == kOpSubtract ? CompileBinop(current, kOpLess, sum)
                                            : CompileBinop(sum, kOpLess, current);
    AppendCode(increment, behind);
    wrapped = AddrOf(behind);
    increment->AddLine(IfNEI, wrapped, gTacFalse, skip);
  }
  AppendCode(increment, AssignVariable(variable, sum));
  increment->AddLine(Label, skip, nilTacAddr, nilTacAddr);
  AppendCode(tail, FilterTemporaryVariables(increment));
  // Read only once the step's test let the sum be made.
  if (stepTested) tail->AddLine(IfNEI, away, gTacFalse, exit);
  if (variant) tail->AddLine(IfNEI, wrapped, gTacFalse, exit);
}

// Integer, Single and Double variables. A computed step becomes the guard's step type once; the
// values compared hold no temporaries to release, so each test leaves the loop at once.
static void AppendNumericIncrement(Ref<SemBase> tail, Ref<SemBase> variable, Ref<SemBase> current,
                                   IncrementGuard const& guard, bool downTo, Ref<SemBase> step,
                                   bool stepTested, TacAddr const* exit) {
  BinaryOperatorCode op = downTo ? kOpSubtract : kOpAdd;
  if (!step->IsConstant()) {
    Ref<SemBase> stepCode = NewCode();
    step = CompileRefAs(step, IRDataType(guard.stepType), stepCode);
    AppendCode(tail, FilterTemporaryVariables(stepCode));
  }
  if (stepTested) {
    LeaveIf(tail, CompileBinop(step, kOpLess, IntegerLiteral(0)), exit);
    if (guard.stepType != IntegerType) LeaveIfNaN(tail, step, exit);
  }
  Ref<SemBase> value = CompileRefAs(current, IRDataType(guard.type), tail);
  double bound = downTo ? guard.lower : guard.upper;

  if (guard.test == GuardTest::kValueBeforeSum) {
    // The last value the step may be added to (To) or taken from (DownTo). The step is not
    // negative here, so this does not overflow; a zero step cannot pass either end.
    long end = static_cast<long>(bound);
    Ref<SemBase> last;
    if (!step->IsConstant()) {
      last = FlattenExpression(tail, CompileBinop(IntegerLiteral(end), downTo ? kOpAdd : kOpSubtract, step));
    } else if (long amount = step->GetValue().GetSInt32(); amount > 0) {
      last = IntegerLiteral(downTo ? end + amount : end - amount);
    }
    if (last) {
      LeaveIf(tail, downTo ? CompileBinop(value, kOpLess, last) : CompileBinop(last, kOpLess, value),
              exit);
    }
    AppendCode(tail, AssignVariable(variable, CompileBinop(value, op, step)));
    return;
  }

  Ref<SemBase> sum = FlattenExpression(tail, CompileBinop(value, op, step));
  Ref<SemBase> end = DoubleLiteral(bound);
  if (guard.test == GuardTest::kSumWithin) {
    Ref<SemBase> within = downTo ? CompileBinop(end, kOpLess, sum) : CompileBinop(sum, kOpLess, end);
    AppendCode(tail, within);
    tail->AddLine(IfEQI, AddrOf(within), gTacFalse, exit);
  } else {
    LeaveIf(tail, downTo ? CompileBinop(sum, kOpLess, end) : CompileBinop(end, kOpLess, sum), exit);
  }
  AppendCode(tail, AssignVariable(variable, sum));
}

// variable = variable + step (To) or - step (DownTo); or the loop ends, the variable keeping the
// value of the pass just made, when a computed step points away from the limit or is NaN, or when
// the new value would pass the guard's bound. A computed step is evaluated here, at each
// increment, before the variable is read.
static void AppendIncrement(Ref<SemBase> tail, Ref<SemBase> variable, bool downTo, Ref<SemBase> step,
                            bool stepTested, TacAddr const* exit) {
  Ref<SemBase> current = ReadVariable(variable);
  IncrementGuard const& guard = GuardOf(ValueKind(current), ValueKind(step));
  if (guard.type == NullType) {
    AppendObjectIncrement(tail, variable, current, downTo ? kOpSubtract : kOpAdd, step, stepTested,
                          guard.test == GuardTest::kSumNotBehind, exit);
  } else {
    AppendNumericIncrement(tail, variable, current, guard, downTo, step, stepTested, exit);
  }
}

// Leaves when the variable is past the limit. A computed Single or Double limit is also tested for
// NaN: no variable compares past it.
static void LeaveIfPastLimit(Ref<SemBase> head, Ref<SemBase> variable, bool downTo, Ref<SemBase> limit,
                             TacAddr const* exit) {
  bool floatLimit = IsFloatKind(ValueKind(limit)) && !limit->IsConstant();
  Ref<SemBase> testCode = NewCode();
  Ref<SemBase> current = ReadVariable(variable);
  if (floatLimit) {
    // Read in the order the comparison below would read them: the variable first in To.
    if (!downTo && current) current = FlattenExpression(testCode, current);
    limit = FlattenExpression(testCode, limit);
  }
  Ref<SemBase> test =
      downTo ? CompileBinop(current, kOpLess, limit) : CompileBinop(limit, kOpLess, current);
  AppendCode(testCode, test);
  AppendCode(head, FilterTemporaryVariables(testCode));
  head->AddLine(IfNEI, AddrOf(test), gTacFalse, exit);
  if (floatLimit) LeaveIfNaN(head, limit, exit);
}

// The parts of a For loop as its Next line hands them over; the step is 1 when the line has none.
struct ForLoop {
  Ref<SemBase> variable;
  bool downTo;
  Ref<SemBase> limit;
  Ref<SemBase> step;
  TacAddr const* exit;
};

// The bound of the counted loop's next value (To: variable < bound, DownTo: bound < variable):
// a local Integer variable, a constant step above zero, and a limit that is an Integer constant
// or, with step 1, a plain Integer variable other than the loop's own. Null for any other loop.
static Ref<SemBase> CountedLoopBound(ForLoop const& loop) {
  if (!loop.step->IsConstant() || loop.step->GetType().GetMainType() != IntegerType) return Ref<SemBase>();
  long long amount = loop.step->GetValue().GetSInt32();
  Ref<SemBase> local = FindLocalSymbol(loop.variable);
  if (amount <= 0 || !local || local->GetType().GetMainType() != IntegerType) return Ref<SemBase>();
  Ref<SemBase> limit = loop.limit;
  if (!limit || limit->GetType().GetMainType() != IntegerType) return Ref<SemBase>();
  if (limit->IsConstant()) {
    long long end = limit->GetValue().GetSInt32();
    long long bound = loop.downTo ? end + amount - 1 : end - amount + 1;
    if (bound < INT32_MIN || bound > INT32_MAX) return Ref<SemBase>();
    return IntegerLiteral(static_cast<long>(bound));
  }
  if (amount != 1 || limit->Code() || limit->GetAddr() == local->GetAddr()) return Ref<SemBase>();
  return limit;
}

// The counted loop: the limit is tested once, before the first pass; the increment then tests
// whether the next value is still within it and jumps straight back into the body, one comparison
// per pass. Only the way out carries the guarded increment, which leaves the variable as the
// general loop would. Nothing runs between this test and the general loop's test at the top, so
// the limit is read when it would be.
static Ref<SemBase> CompileCountedLoop(Ref<SemBase> head, ForLoop const& loop, Ref<SemBase> bound,
                                       Ref<SemBase> body) {
  TacAddr const* top = NewLabel();
  LeaveIfPastLimit(head, loop.variable, loop.downTo, loop.limit, loop.exit);
  head->AddLine(Label, top, nilTacAddr, nilTacAddr);
  AppendCode(head, body);
  AppendYield(head);

  Ref<SemBase> tail = NewCode();
  TacAddr const* last = NewLabel();
  Ref<SemBase> value = ReadVariable(loop.variable);
  Ref<SemBase> onward =
      loop.downTo ? CompileBinop(bound, kOpLess, value) : CompileBinop(value, kOpLess, bound);
  AppendCode(tail, onward);
  tail->AddLine(IfEQI, AddrOf(onward), gTacFalse, last);
  BinaryOperatorCode op = loop.downTo ? kOpSubtract : kOpAdd;
  AppendCode(tail, AssignVariable(loop.variable, CompileBinop(ReadVariable(loop.variable), op, loop.step)));
  tail->AddLine(Jump, nilTacAddr, nilTacAddr, top);
  // The value after the last pass, which fails the test, unless it would not be an Integer.
  tail->AddLine(Label, last, nilTacAddr, nilTacAddr);
  AppendIncrement(tail, loop.variable, loop.downTo, loop.step, false, loop.exit);
  return tail;
}

// Any other loop tests the limit at the top of each pass and guards each increment.
static Ref<SemBase> CompileGeneralLoop(Ref<SemBase> head, ForLoop const& loop, Ref<SemBase> body) {
  TacAddr const* top = NewLabel();
  // A constant step pointing away from the limit (below zero, in To and DownTo alike) would run
  // the loop until an Exit: it makes no pass. Any other step is tested where it is evaluated.
  bool stepTested = !loop.step->IsConstant() || std::isnan(ConstantValue(loop.step));
  if (loop.step->IsConstant() && ConstantValue(loop.step) < 0) {
    head->AddLine(Jump, nilTacAddr, nilTacAddr, loop.exit);
  }
  // A NaN limit makes no pass; a computed one is tested at the top.
  if (loop.limit && loop.limit->IsConstant() && std::isnan(ConstantValue(loop.limit))) {
    head->AddLine(Jump, nilTacAddr, nilTacAddr, loop.exit);
  }
  head->AddLine(Label, top, nilTacAddr, nilTacAddr);
  LeaveIfPastLimit(head, loop.variable, loop.downTo, loop.limit, loop.exit);
  AppendCode(head, body);
  AppendYield(head);

  Ref<SemBase> tail = NewCode();
  AppendIncrement(tail, loop.variable, loop.downTo, loop.step, stepTested, loop.exit);
  tail->AddLine(Jump, nilTacAddr, nilTacAddr, top);
  return tail;
}

Ref<SemBase> CompileNext(Ref<SemBase> variable, Ref<SemBase> head, bool downTo, Ref<SemBase> limit,
                         Ref<SemBase> step, Ref<SemBase> body, Ref<SemBase> nextName) {
  ForLoop loop = {variable, downTo, limit, step ? step : SemValue::New(gTacOne, nullptr), CloseLoop()};
  CheckNextName(variable, nextName);
  Ref<SemBase> bound = CountedLoopBound(loop);
  Ref<SemBase> tail =
      bound ? CompileCountedLoop(head, loop, bound, body) : CompileGeneralLoop(head, loop, body);
  tail->AddLine(Label, loop.exit, nilTacAddr, nilTacAddr);
  head->Append(CompileDebugEntry(tail));
  return head;
}

Ref<SemBase> CompileForEachLoop(Ref<SemBase>, Ref<SemBase>) {
  OpenLoop();
  return CompileDebugEntry(NewCode());
}

Ref<SemBase> CompileNextEachLoop(Ref<SemBase> variable, Ref<SemBase> array, Ref<SemBase> head,
                                 Ref<SemBase> body, Ref<SemBase> nextName) {
  TacAddr const* top = NewLabel();
  TacAddr const* exit = CloseLoop();
  Ref<SemBase> index = head->NewTemp(IRDataType(IntegerType), nullptr);
  Ref<SemBase> bound = head->NewTemp(IRDataType(IntegerType), nullptr);
  CheckNextName(variable, nextName);

  if (array && array->GetType().GetMainType() == ReferenceType) {
    array = CompileRefAs(array, array->GetType().AsElement(), head);
  }
  if (!array || array->GetType().GetMainType() != ArrayDataType) {
    Error(kErrNotAnArray, array ? array->Location() : SourceLocation(current_line()));
    return head;
  }
  if (array->GetType().GetDimensions() != 1) {
    Error(kErrTooManySubscripts, array->Location());
    return head;
  }
  // Computed once; a plain array variable is read again at every pass.
  array = FlattenExpression(head, array);
  TacAddr const* a = array->GetAddr();
  TacAddr const* i = index->GetAddr();
  TacAddr const* u = bound->GetAddr();

  head->AddLine(Store, gTacZero, nilTacAddr, i);
  head->AddLine(Label, top, nilTacAddr, nilTacAddr);
  if (gContext->languageOptions.nilObjectChecking) {
    // The bound is read through the array's own record: a nil array raises instead.
    TacAddr const* present = NewLabel();
    head->AddLine(IfNEI, a, gTacZero, present);
    head->AddLine(Intrinsic, IntrinsicTacAddr(kIntrinsic_RuntimeNilObject), nilTacAddr, nilTacAddr);
    head->AddLine(Jump, nilTacAddr, nilTacAddr, exit);
    head->AddLine(Label, present, nilTacAddr, nilTacAddr);
  }
  TacAddr const* method = head->NewTemp(IRDataType(ReferenceType), nullptr)->GetAddr();
  head->AddLine(PeekI, a, gContext->GetLiteral(kArrayMethodTableOffset), method);
  head->AddLine(PeekI, method, gContext->GetLiteral(kArrayUpperBoundSlotOffset), method);
  head->AddLine(PutParam, a, nilTacAddr, nilTacAddr);
  head->AddLine(PutParam, gTacOne, nilTacAddr, nilTacAddr);
  head->AddLine(CallPtr, method, nilTacAddr, u);
  head->AddLine(IfLTI, u, i, exit);
  AppendCode(head, AssignVariable(variable, GetArrayElement(array, index)));
  head->AddLine(AddI, i, gTacOne, i);
  AppendCode(head, body);
  AppendYield(head);
  Ref<SemBase> tail = NewCode();
  tail->AddLine(Jump, nilTacAddr, nilTacAddr, top);
  head->Append(CompileDebugEntry(tail));
  head->AddLine(Label, exit, nilTacAddr, nilTacAddr);
  return head;
}
