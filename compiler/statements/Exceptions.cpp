#include "compiler/statements/Exceptions.h"

#include "compiler/expressions/Expressions.h"
#include "compiler/expressions/TypeConversions.h"
#include "compiler/frontend/Parser.h"
#include "compiler/model/DeclarationTable.h"
#include "compiler/model/Intrinsics.h"
#include "compiler/model/LabelUtilities.h"
#include "compiler/model/ParserError.h"
#include "compiler/model/SrcContext.h"
#include "compiler/model/SymbolUtilities.h"

static const char kExceptionClass[] = "RuntimeException";

static Ref<SemBase> NewCode() { return SemCode::New(IRDataType(), nullptr); }

// Outside a method (the main program) the current table holds globals.
static bool InMainProgram() { return gContext->currentSymbolTable->GetStorageClass() != LocalStorage; }

// An object variable that the runtime's frame walk may write: it addresses handler variables at
// frame offsets, so in the main program they go to its handler table, not among the globals.
static Ref<SemBase> NewHandlerVariable(Ref<SemBase> code) {
  if (InMainProgram()) return NewMainHandlerTemp(code, IRDataType(ObjectType));
  return code->NewTemp(IRDataType(ObjectType), nullptr);
}

// A Catch variable of the main program, which the grammar cannot declare among the globals: it
// lives in the handler table, where the frame walk can store the exception.
static Ref<SemBase> MainCatchVariable(Ref<SemBase> variable) {
  Ref<SymbolTable> table = MainHandlerTable();
  SymbolID id;
  if (!table->Lookup(variable->toString(), nullptr, &id)) {
    id = table->Store(variable->toString(), variable->GetType());
  }
  return SemValue::New(id.GetAddr(), &variable->Location());
}

// One entry per open Catch clause: the table to make current again when it ends, or none.
static SimpleVector<Ref<SymbolTable> > sHandlerScopes;

Ref<SemBase> OpenHandlerVariable(Ref<SemBase> identifier) {
  if (!InMainProgram()) {
    (void)sHandlerScopes.push_back(Ref<SymbolTable>());  // refused: the close restores nothing
    return AddDeclaredName(identifier);
  }
  VerifyUniqueName(identifier);
  MainCatchVariable(identifier);
  // The handler table's parent is the global table, so the clause still sees every global.
  // Refused (the compile has failed), the clause stays in the open scope: nothing to restore.
  if (!sHandlerScopes.push_back(gContext->currentSymbolTable)) return identifier;
  gContext->currentSymbolTable = MainHandlerTable();
  return identifier;
}

void CloseHandlerVariable() {
  if (sHandlerScopes.size() == 0) return;
  Ref<SymbolTable> back = sHandlerScopes[sHandlerScopes.size() - 1];
  sHandlerScopes[sHandlerScopes.size() - 1] = Ref<SymbolTable>();  // a popped slot keeps its value
  sHandlerScopes.pop_back();
  if (back) gContext->currentSymbolTable = back;
}

void ResetHandlerVariables() {
  while (sHandlerScopes.size() > 0) CloseHandlerVariable();
}

Ref<SemBase> CompileTry() {
  Ref<SemBase> head = NewCode();
  head->AddLine(BeginTry, nilTacAddr, nilTacAddr, nilTacAddr);
  return CompileDebugEntry(head);
}

Ref<SemBase> CompileEndTry(Ref<SemBase> head, Ref<SemBase> rest) {
  head = ConcatCode(head, rest);
  head->AddLine(EndTry, nilTacAddr, nilTacAddr, nilTacAddr);
  return head;
}

// Whether the type names RuntimeException or one of its descendants in the current module. A
// parent chain the pre-scan left cyclic ends the walk at the first class met twice.
static bool IsExceptionClass(IRDataType const& type) {
  if (type.GetMainType() != ObjectType) return false;
  ModuleDeclaration* module = gContext->CurrentModule();
  if (!module) return false;
  SimpleVector<ClassDeclaration*> seen;
  for (ClassDeclaration* c = module->LookupClass(type.GetClass()); c; c = c->GetParent()) {
    for (uint32_t i = 0; i < seen.size(); ++i) {
      if (seen[i] == c) return false;
    }
    if (!seen.push_back(c)) return false;  // refused: the walk could not see a cycle end
    if (c->GetName() == kExceptionClass) return true;
  }
  return false;
}

Ref<SemBase> CompileExceptionBlock(Ref<SemBase> body, Ref<SemBase> variable, Ref<SemBase> type) {
  Ref<SemBase> clause = NewCode();
  Ref<SemBase> caught;
  TacAddr const* v = nilTacAddr;
  if (variable) {
    caught = FindLocalSymbol(variable);
    if (!caught && InMainProgram()) caught = MainCatchVariable(variable);
    if (caught) v = caught->GetAddr();
  }
  if (type && !IsExceptionClass(type->GetType())) Error(kErrBadExceptionType, type->Location());

  TacAddr const* end = NewLabel();
  clause->AddLine(HandleException, v, nilTacAddr, end);
  // A variable that was never declared (the grammar failed on it) holds nothing to test.
  if (type && v != nilTacAddr) {
    TacAddr const* matched = NewLabel();
    Ref<SemBase> test = CompileIsA(caught ? caught : variable, type);
    clause->Append(test);
    clause->AddLine(IfNEI, test->GetAddr(), gTacFalse, matched);
    // The exception passes on without staying in the clause's variable: a later reader of the
    // variable must not see an object of the wrong class. A hidden holder keeps the reference
    // for the re-raise; it may still hold the one of an earlier pass.
    Ref<SemBase> holder = NewHandlerVariable(clause);
    TacAddr const* t = holder->GetAddr();
    clause->AddLine(Unlock, t, nilTacAddr, nilTacAddr);
    clause->AddLine(Store, v, nilTacAddr, t);
    clause->AddLine(Store, gTacZero, nilTacAddr, v);
    clause->AddLine(PutParam, t, nilTacAddr, nilTacAddr);
    clause->AddLine(Intrinsic, IntrinsicTacAddr(kIntrinsic_RuntimeReraiseException), nilTacAddr,
                    nilTacAddr);
    clause->AddLine(Label, matched, nilTacAddr, nilTacAddr);
  }
  if (body && body->Code()) clause->Append(body);
  clause->AddLine(Label, end, nilTacAddr, nilTacAddr);
  return clause;
}

Ref<SemBase> CompileFinallyBlock(Ref<SemBase> body) {
  Ref<SemBase> block = NewCode();
  Ref<SemBase> held = NewHandlerVariable(block);
  TacAddr const* e = held->GetAddr();
  // Not a plain Store 0: an outer handler of this method may have taken the re-raise of an
  // earlier pass, leaving that exception's reference here.
  block->AddLine(Unlock, e, nilTacAddr, nilTacAddr);
  block->AddLine(HandleException, e, nilTacAddr, nilTacAddr);
  if (body && body->Code()) block->Append(body);
  TacAddr const* done = NewLabel();
  block->AddLine(IfEQI, e, gTacZero, done);
  block->AddLine(PutParam, e, nilTacAddr, nilTacAddr);
  block->AddLine(Intrinsic, IntrinsicTacAddr(kIntrinsic_RuntimeReraiseException), nilTacAddr,
                 nilTacAddr);
  // Reached only when no handler anywhere took the exception.
  block->AddLine(Unlock, e, nilTacAddr, nilTacAddr);
  block->AddLine(Label, done, nilTacAddr, nilTacAddr);
  return block;
}

Ref<SemBase> CompileRaiseException(Ref<SemBase> value) {
  Ref<SemBase> code = NewCode();
  Ref<SemBase> raised = CompileRefAs(value, IRDataType(string(kExceptionClass)), code);
  code->AddLine(PutParam, raised ? raised->GetAddr() : nilTacAddr, nilTacAddr, nilTacAddr);
  code->AddLine(Intrinsic, IntrinsicTacAddr(kIntrinsic_RuntimeRaiseException), nilTacAddr,
                nilTacAddr);
  return code;
}

Ref<SemBase> MakeDefaultExceptionHandler(Ref<SemBase> cleanup, TacAddr const* exception) {
  Ref<SemBase> handler = SemCode::New(IRDataType(), nullptr);
  // Nil in normal flow; the frame walk stores an exception that reaches this level into it.
  handler->AddLine(Store, gTacZero, nilTacAddr, exception);
  handler->AddLine(HandleException, exception, nilTacAddr, nilTacAddr);
  if (cleanup && cleanup->Code()) handler->Append(cleanup);
  TacAddr const* done = NewLabel();
  handler->AddLine(IfEQI, exception, gTacZero, done);
  handler->AddLine(PutParam, exception, nilTacAddr, nilTacAddr);
  handler->AddLine(Intrinsic, IntrinsicTacAddr(kIntrinsic_RuntimeReraiseException), nilTacAddr, nilTacAddr);
  // Reached only when no handler anywhere took the exception and the re-raise came back.
  handler->AddLine(Unlock, exception, nilTacAddr, nilTacAddr);
  handler->AddLine(Label, done, nilTacAddr, nilTacAddr);
  return handler;
}
