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
    PushedBack(gContext->selectStack, head->NewTemp(IRDataType(IntegerType), nullptr));
  } else {
    // A plain variable stays itself, so each test reads it as it is at that test.
    PushedBack(gContext->selectStack, FlattenExpression(head, selector));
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
  PushedBack(stack, Ref<SemBase>());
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

static void OpenLoop() { PushedBack(gContext->loopExitStack, NewLabel()); }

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

// Whether a constant step is below zero, by its own type.
static bool IsNegativeConstant(Ref<SemBase> step) {
  IRValue value = step->GetValue();
  switch (step->GetType().GetMainType()) {
    case SingleType: return value.GetSingle() < 0;
    case DoubleType: return value.GetDouble() < 0;
    default: return value.GetSInt32() < 0;
  }
}

Ref<SemBase> CompileNext(Ref<SemBase> variable, Ref<SemBase> head, bool downTo, Ref<SemBase> limit,
                         Ref<SemBase> step, Ref<SemBase> body, Ref<SemBase> nextName) {
  TacAddr const* top = NewLabel();
  TacAddr const* exit = CloseLoop();
  CheckNextName(variable, nextName);

  // A negative step moves the variable away from the limit in either direction, so the loop
  // would run until the Integer wraps: it makes no pass. The sign is known before the first
  // pass; a step that must be computed is computed once, here.
  if (step && step->IsConstant()) {
    if (IsNegativeConstant(step)) head->AddLine(Jump, nilTacAddr, nilTacAddr, exit);
  } else if (step) {
    step = FlattenExpression(head, step);
    Ref<SemBase> negative = CompileBinop(step, kOpLess, SemValue::New(gTacZero, nullptr));
    AppendCode(head, negative);
    head->AddLine(IfNEI, AddrOf(negative), gTacFalse, exit);
  }

  head->AddLine(Label, top, nilTacAddr, nilTacAddr);
  Ref<SemBase> current = ReadVariable(variable);
  Ref<SemBase> test =
      downTo ? CompileBinop(current, kOpLess, limit) : CompileBinop(limit, kOpLess, current);
  test = FilterTemporaryVariables(test);
  AppendCode(head, test);
  head->AddLine(IfNEI, AddrOf(test), gTacFalse, exit);
  AppendCode(head, body);
  AppendYield(head);

  Ref<SemBase> tail = NewCode();
  if (!step) step = SemValue::New(gTacOne, nullptr);
  Ref<SemBase> next = CompileBinop(ReadVariable(variable), downTo ? kOpSubtract : kOpAdd, step);
  AppendCode(tail, AssignVariable(variable, next));
  tail->AddLine(Jump, nilTacAddr, nilTacAddr, top);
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
