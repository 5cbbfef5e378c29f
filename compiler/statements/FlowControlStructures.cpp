#include "compiler/statements/FlowControlStructures.h"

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

// How far the increment may carry the loop variable. The Integer bounds for a Double sum are the
// first values that no longer truncate into an Integer: the sum is tested before it is narrowed.
constexpr long kLoopIntegerMax = 2147483647;
constexpr long kLoopIntegerMin = -2147483647 - 1;
constexpr double kLoopIntegerCeiling = 2147483648.0;
constexpr double kLoopIntegerFloor = -2147483649.0;
constexpr double kLoopSingleMax = 3.40282346638528859812e+38;
constexpr double kLoopDoubleMax = 1.79769313486231570815e+308;

// The kind of value a loop variable or step holds: IntegerType, SingleType or DoubleType, ObjectType
// for a Variant, NullType for anything else (objects with operators, failed lookups).
static SimpleDataType ValueKind(Ref<SemBase> value) {
  if (!value) return NullType;
  IRDataType type = value->GetType();
  if (type.GetMainType() == ReferenceType) type = type.AsElement();
  if (IsVariant(type)) return ObjectType;
  switch (type.GetMainType()) {
    case IntegerType:
    case ShortType: return IntegerType;
    case SingleType:
    case DoubleType: return type.GetMainType();
    default: return NullType;
  }
}

static bool IsFloatKind(SimpleDataType kind) { return kind == SingleType || kind == DoubleType; }

static Ref<SemBase> IntegerLiteral(long value) {
  return SemValue::New(gContext->GetLiteral(value), nullptr);
}

static Ref<SemBase> DoubleLiteral(double value) {
  return SemValue::New(gContext->GetLiteral(IRValue::Double(value), IRDataType(DoubleType)), nullptr);
}

// Whether a constant step is below zero, by its own type.
static bool IsNegativeConstant(Ref<SemBase> step) {
  IRValue value = step->GetValue();
  switch (step->GetType().GetMainType()) {
    case SingleType: return value.GetSingle() < 0;
    case DoubleType: return value.GetDouble() < 0;
    default: return value.GetSInt32() < 0;
  }
}

static bool IsNaNConstant(Ref<SemBase> step) {
  IRValue value = step->GetValue();
  switch (step->GetType().GetMainType()) {
    case SingleType: return value.GetSingle() != value.GetSingle();
    case DoubleType: return value.GetDouble() != value.GetDouble();
    default: return false;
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

// Objects with operators and Variant variables: no type to take a range from. A Variant's own
// arithmetic wraps at the ends of the Integers, though, so a Variant loop also ends, keeping its
// value, when the new value lies behind the old one. Temporaries are released before the loop can
// be left, so the tests only decide the assignment here and the jumps out come after the release.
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

// variable = variable + step (To) or - step (DownTo); or the loop ends, the variable keeping the
// value of the pass just made, when a computed step points away from the limit or is NaN, or when
// the new value would pass the largest value of the variable's type (To) or the smallest (DownTo).
// A computed step is evaluated here, at each increment, before the variable is read.
static void AppendIncrement(Ref<SemBase> tail, Ref<SemBase> variable, bool downTo,
                            Ref<SemBase> step, bool stepTested, TacAddr const* exit) {
  BinaryOperatorCode op = downTo ? kOpSubtract : kOpAdd;
  Ref<SemBase> current = ReadVariable(variable);
  SimpleDataType kind = ValueKind(current);
  SimpleDataType stepKind = ValueKind(step);
  if ((kind != IntegerType && !IsFloatKind(kind)) || stepKind == NullType) {
    AppendObjectIncrement(tail, variable, current, op, step, stepTested, kind == ObjectType, exit);
    return;
  }

  // Integer arithmetic for an Integer variable with an Integer or Variant step (as the operator
  // would choose), Double arithmetic otherwise. A computed step becomes that type once.
  bool integerSum = kind == IntegerType && !IsFloatKind(stepKind);
  if (!step->IsConstant()) {
    Ref<SemBase> stepCode = NewCode();
    step = CompileRefAs(step, IRDataType(integerSum ? IntegerType : DoubleType), stepCode);
    AppendCode(tail, FilterTemporaryVariables(stepCode));
  }
  if (stepTested) {
    LeaveIf(tail, CompileBinop(step, kOpLess, IntegerLiteral(0)), exit);
    if (!integerSum) LeaveIfNaN(tail, step, exit);
  }
  Ref<SemBase> value = CompileRefAs(current, IRDataType(kind), tail);

  if (integerSum) {
    // Tested before the sum, which would wrap. The step is not negative here, so neither bound
    // overflows; a zero step cannot pass either end.
    if (!step->IsConstant()) {
      Ref<SemBase> bound = downTo ? CompileBinop(IntegerLiteral(kLoopIntegerMin), kOpAdd, step)
                                  : CompileBinop(IntegerLiteral(kLoopIntegerMax), kOpSubtract, step);
      bound = FlattenExpression(tail, bound);
      LeaveIf(tail, downTo ? CompileBinop(value, kOpLess, bound) : CompileBinop(bound, kOpLess, value),
              exit);
    } else if (long amount = step->GetValue().GetSInt32(); amount > 0) {
      LeaveIf(tail,
              downTo ? CompileBinop(value, kOpLess, IntegerLiteral(kLoopIntegerMin + amount))
                     : CompileBinop(IntegerLiteral(kLoopIntegerMax - amount), kOpLess, value),
              exit);
    }
    AppendCode(tail, AssignVariable(variable, CompileBinop(value, op, step)));
    return;
  }

  Ref<SemBase> sum = FlattenExpression(tail, CompileBinop(value, op, step));
  if (kind == IntegerType) {
    // Within the Integers unless narrowing would leave them; a NaN is never within.
    Ref<SemBase> within = downTo ? CompileBinop(DoubleLiteral(kLoopIntegerFloor), kOpLess, sum)
                                 : CompileBinop(sum, kOpLess, DoubleLiteral(kLoopIntegerCeiling));
    AppendCode(tail, within);
    tail->AddLine(IfEQI, AddrOf(within), gTacFalse, exit);
  } else {
    double largest = kind == SingleType ? kLoopSingleMax : kLoopDoubleMax;
    LeaveIf(tail,
            downTo ? CompileBinop(sum, kOpLess, DoubleLiteral(-largest))
                   : CompileBinop(DoubleLiteral(largest), kOpLess, sum),
            exit);
  }
  AppendCode(tail, AssignVariable(variable, sum));
}

// The common loop: a local Integer variable, a constant step above zero and a limit that is an
// Integer constant, or a plain Integer variable with step 1. The increment tests whether the next
// value is still within the limit, against the bound this answers (To: variable < bound, DownTo:
// bound < variable), and jumps straight back into the body: one comparison per pass, and the guard
// against passing the end of the Integers only on the way out. Nothing runs between the increment
// and the test at the top, so the limit is read where it would be. Null for any other loop.
static Ref<SemBase> NextValueBound(Ref<SemBase> variable, Ref<SemBase> limit, Ref<SemBase> step,
                                   bool downTo) {
  long long amount = 1;
  if (step) {
    if (!step->IsConstant() || step->GetType().GetMainType() != IntegerType) return Ref<SemBase>();
    amount = step->GetValue().GetSInt32();
  }
  Ref<SemBase> local = FindLocalSymbol(variable);
  if (amount <= 0 || !local || local->GetType().GetMainType() != IntegerType) return Ref<SemBase>();
  if (!limit || limit->GetType().GetMainType() != IntegerType) return Ref<SemBase>();
  if (limit->IsConstant()) {
    long long end = limit->GetValue().GetSInt32();
    long long bound = downTo ? end + amount - 1 : end - amount + 1;
    if (bound < kLoopIntegerMin || bound > kLoopIntegerMax) return Ref<SemBase>();
    return IntegerLiteral(static_cast<long>(bound));
  }
  if (amount != 1 || limit->Code() || limit->GetAddr() == local->GetAddr()) return Ref<SemBase>();
  return limit;
}

Ref<SemBase> CompileNext(Ref<SemBase> variable, Ref<SemBase> head, bool downTo, Ref<SemBase> limit,
                         Ref<SemBase> step, Ref<SemBase> body, Ref<SemBase> nextName) {
  TacAddr const* top = NewLabel();
  TacAddr const* exit = CloseLoop();
  CheckNextName(variable, nextName);

  // A constant step pointing away from the limit (below zero, in To and DownTo alike) would run
  // the loop until an Exit: it makes no pass. Any other step is tested where it is evaluated.
  bool stepTested = step && (!step->IsConstant() || IsNaNConstant(step));
  if (step && step->IsConstant() && IsNegativeConstant(step)) {
    head->AddLine(Jump, nilTacAddr, nilTacAddr, exit);
  }

  // A NaN limit makes no pass: no variable compares past it, so it is tested itself.
  bool floatLimit = IsFloatKind(ValueKind(limit));
  if (floatLimit && limit->IsConstant()) {
    if (IsNaNConstant(limit)) head->AddLine(Jump, nilTacAddr, nilTacAddr, exit);
    floatLimit = false;
  }

  Ref<SemBase> bound = NextValueBound(variable, limit, step, downTo);
  if (!bound) head->AddLine(Label, top, nilTacAddr, nilTacAddr);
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
  if (bound) head->AddLine(Label, top, nilTacAddr, nilTacAddr);
  AppendCode(head, body);
  AppendYield(head);

  Ref<SemBase> tail = NewCode();
  if (!step) step = SemValue::New(gTacOne, nullptr);
  if (bound) {
    TacAddr const* last = NewLabel();
    Ref<SemBase> value = ReadVariable(variable);
    Ref<SemBase> onward = downTo ? CompileBinop(bound, kOpLess, value) : CompileBinop(value, kOpLess, bound);
    AppendCode(tail, onward);
    tail->AddLine(IfEQI, AddrOf(onward), gTacFalse, last);
    BinaryOperatorCode op = downTo ? kOpSubtract : kOpAdd;
    AppendCode(tail, AssignVariable(variable, CompileBinop(ReadVariable(variable), op, step)));
    tail->AddLine(Jump, nilTacAddr, nilTacAddr, top);
    // The value after the last pass, which fails the test, unless it would not be an Integer.
    tail->AddLine(Label, last, nilTacAddr, nilTacAddr);
    AppendIncrement(tail, variable, downTo, step, false, exit);
  } else {
    AppendIncrement(tail, variable, downTo, step, stepTested, exit);
    tail->AddLine(Jump, nilTacAddr, nilTacAddr, top);
  }
  tail->AddLine(Label, exit, nilTacAddr, nilTacAddr);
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
