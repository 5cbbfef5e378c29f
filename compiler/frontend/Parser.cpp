#include "compiler/frontend/Parser.h"

#include <new>
#include <typeinfo>

#include "compiler/frontend/lexer.h"
#include "compiler/model/InterRep.h"
#include "compiler/model/Intrinsics.h"
#include "compiler/model/LabelUtilities.h"
#include "compiler/model/ParserError.h"
#include "compiler/model/SrcContext.h"
#include "compiler/statements/Finalization.h"
#include "compiler/statements/Functions.h"
#include "compiler/statements/Initialization.h"

namespace {

// The main program's handler table of the running compile. The handle keeps the table alive, so a
// later compile's table can never be taken for it by address.
Ref<SymbolTable> sMainHandlerTable;
unsigned long sMainHandlerTableIndex = 0;

bool MainHandlerTableIsCurrent() {
  return sMainHandlerTable && gContext->symbolTables->GetTable(sMainHandlerTableIndex) == sMainHandlerTable;
}

Ref<SemBase> Literal(long value) { return SemValue::New(gContext->GetLiteral(value), nullptr); }

// An exception that no handler took ends main's statements here: the host hears of it once, through
// the runtime function table's hook, and the run still ends through the global releases and
// RuntimeExit. Without it the raising call would return and the script would run on.
void AppendUncaughtExceptionHandler(Ref<SemBase> code) {
  Ref<SemBase> holder = NewMainHandlerTemp(code, IRDataType(ObjectType));
  TacAddr const* exception = holder->GetAddr();
  TacAddr const* done = NewLabel();
  code->AddLine(Store, gTacZero, nilTacAddr, exception);
  code->AddLine(HandleException, exception, nilTacAddr, nilTacAddr);
  code->AddLine(IfEQI, exception, gTacZero, done);
  code->AddLine(PutParam, exception, nilTacAddr, nilTacAddr);
  code->AddLine(Call, gContext->GetLiteral(string("RuntimeUnhandledException")), nilTacAddr, nilTacAddr);
  code->AddLine(Unlock, exception, nilTacAddr, nilTacAddr);
  code->AddLine(Label, done, nilTacAddr, nilTacAddr);
}

}  // namespace

bool CheckDelegate() {
  // The heap refused a request: error 93, and the rest of the program cannot be compiled soundly.
  if (gContext->outOfMemory) return gContext->ReportRefusal();
  if (gContext->delegate) return gContext->delegate->CompilerFrontendProgress(current_line(), total_lines());
  return gContext->failed;
}

Ref<SymbolTable> MainHandlerTable() {
  if (!MainHandlerTableIsCurrent()) {
    sMainHandlerTable.BindNewObject(NewNoted<SymbolTable>());
    // Refused: main's handlers go to the global table; the compile has failed.
    if (!sMainHandlerTable || !sMainHandlerTable->Usable()) return gContext->symbolTables->GetGlobalTable();
    sMainHandlerTable->SetParent(gContext->symbolTables->GetGlobalTable());
    sMainHandlerTable->SetStorageClass(LocalStorage);
    sMainHandlerTableIndex = gContext->symbolTables->AddTable(sMainHandlerTable);
  }
  return sMainHandlerTable;
}

unsigned long MainHandlerTableIndex() {
  MainHandlerTable();
  return sMainHandlerTableIndex;
}

void ReleaseMainHandlerTable() {
  sMainHandlerTable = Ref<SymbolTable>();
  sMainHandlerTableIndex = 0;
}

Ref<SemBase> NewMainHandlerTemp(Ref<SemBase> code, IRDataType const& type) {
  Ref<SymbolTable> current = gContext->currentSymbolTable;
  gContext->currentSymbolTable = MainHandlerTable();
  Ref<SemBase> temp = code->NewTemp(type, nullptr);
  gContext->currentSymbolTable = current;
  return temp;
}

Ref<SemBase> CompileProgram(Ref<SemBase> declarations, Ref<SemBase> statements) {
  Ref<SemBase> program = gContext->programCode;
  // The handler table names main's frame before any line: the back end sizes the frame, and with it
  // the saved-ESP slot that every call reloads, from the table in force when the call is compiled.
  Ref<SemBase> handlerTable = Literal(static_cast<long>(MainHandlerTableIndex()));
  program->AddLine(Symbols, handlerTable->GetAddr(), nilTacAddr, nilTacAddr);
  program->AddLine(Intrinsic, IntrinsicTacAddr(kIntrinsic_RuntimeInit), nilTacAddr, nilTacAddr);

  // The handler table's zeroing is built last, so that it covers the handler variable made below.
  Ref<SemBase> handler = SemCode::New(IRDataType(), nullptr);
  AppendUncaughtExceptionHandler(handler);
  InitializeSymbols(handlerTable, program);

  if (declarations && !declarations->IsList()) declarations = SemList::New(declarations);
  Ref<SemBase> first = declarations ? declarations->GetContents() : Ref<SemBase>();
  for (Ref<SemBase> item = first; item; item = item->GetNext()) {
    if (!BlockIsFunction(item->Code())) program->Append(item);
  }

  if (statements) {
    TacAddr const* end = NewLabel();
    statements->AddLine(Label, end, nilTacAddr, nilTacAddr);
    TacBlock* block = statements->Code();
    if (block) {
      PatchExitLabels(*block, end);
      PatchReturnLabels(*block, end);
    }
    program->Append(statements);
  }

  // The closing code lies at the main program's last line: an error the back end meets there
  // (a function past its import limit) then names the end of the program, not its first line.
  SourceLocation last(program->Location().endLine);
  Ref<SemBase> closing = SemCode::New(IRDataType(), &last);
  program->Append(handler);
  FinalizeSymbols(MainHandlerTable(), closing);
  FinalizeSymbols(gContext->currentSymbolTable, closing);
  // The top-level Dims are the module's properties, not symbols of the global table: without this
  // every String, object or array they hold at the end of a run would never be released.
  FinalizeModuleProperties(gContext->topLevelModule, closing);

  Ref<SemBase> exitCode = closing->NewTemp(IRDataType(IntegerType), nullptr);
  closing->AddLine(Intrinsic, IntrinsicTacAddr(kIntrinsic_RuntimeExit), nilTacAddr, exitCode->GetAddr());
  closing->AddLine(PutRetval, exitCode->GetAddr(), nilTacAddr, nilTacAddr);
  closing->AddLine(Stop, nilTacAddr, nilTacAddr, nilTacAddr);
  program->Append(closing);

  for (Ref<SemBase> item = first; item; item = item->GetNext()) {
    if (BlockIsFunction(item->Code())) program->Append(item);
  }
  return Ref<SemBase>();
}

Ref<SemBase> CompileDebugEntry(Ref<SemBase> code) {
  if (!code || !gContext->debuggerSymbols || !gContext->languageOptions.debugCode) return code;
  long line = code->Location().startLine;
  Ref<SemBase> entry = SemCode::New(IRDataType(), nullptr);
  TacBlock* block = entry->Code();
  block->AddLine(PutParam, gContext->GetLiteral(line), nilTacAddr, nilTacAddr, line);
  block->AddLine(Intrinsic, IntrinsicTacAddr(kIntrinsic_RuntimeDebugEntry), nilTacAddr, nilTacAddr, line);
  return ConcatCode(entry, code);
}

namespace {

// Only the release of an object, or of an array that can hold one, runs script code (a
// destructor), which may raise.
bool ReleaseMayRaise(SymbolID symbol) {
  if (!symbol.FinalizationAllowed()) return false;
  IRDataType type = symbol.GetType();
  if (type.GetMainType() == ObjectType) return true;
  if (type.GetMainType() != ArrayDataType) return false;
  SimpleDataType element = type.GetElementType();
  return element == ObjectType || element == ArrayDataType;
}

// The table that holds the two variables of the current function that every guarded release of
// its statements shares: a statement's release runs to its end before the next statement starts,
// so one frame never has two under way. The holder is a handler variable (a frame slot); the spare
// keeps the reference of the exception passed on, which a handler of the same frame never hands
// back.
Ref<SymbolTable> ReleaseHoldersTable() {
  // Outside a method (the main program, a Module block) and in a main Catch clause, the frame is
  // main's, whose frame slots are its handler table's.
  Ref<SymbolTable> current = gContext->currentSymbolTable;
  bool inMain = current->GetStorageClass() != LocalStorage ||
                (MainHandlerTableIsCurrent() && current == sMainHandlerTable);
  Ref<SymbolTable> function = inMain ? MainHandlerTable() : current;
  if (function->releaseHolder != nilTacAddr) return function;
  // Made in a scratch value: they belong to no statement's temporaries.
  Ref<SemBase> scratch = SemCode::New(IRDataType(), nullptr);
  if (inMain) {
    function->releaseHolder = NewMainHandlerTemp(scratch, IRDataType(ObjectType))->GetAddr();
    function->releaseSpare = NewMainHandlerTemp(scratch, IRDataType(ObjectType))->GetAddr();
  } else {
    function->releaseHolder = scratch->NewTemp(IRDataType(ObjectType), nullptr)->GetAddr();
    function->releaseSpare = scratch->NewTemp(IRDataType(ObjectType), nullptr)->GetAddr();
  }
  return function;
}

}  // namespace

Ref<SemBase> FilterTemporaryVariables(Ref<SemBase> code) {
  if (!code || !code->Code()) return code;
  TemporaryList* temporaries = code->Temporaries();
  if (!temporaries || temporaries->size() == 0) return code;
  Ref<SemBase> wrapper = SemCode::NewValueWrapper(code, nullptr);
  wrapper->Append(code);  // which hands the temporaries over with the code
  temporaries = wrapper->Temporaries();
  uint32_t count = temporaries->size();
  bool guarded = false;
  for (uint32_t i = 0; i < count && !guarded; ++i) guarded = ReleaseMayRaise((*temporaries)[i]);
  if (!guarded) {
    for (uint32_t i = 0; i < count; ++i) FinalizeVariable((*temporaries)[i], wrapper);
    return wrapper;
  }

  // A raise in the statement, or in the release of one of its temporaries, resumes at the block
  // behind the releases, whose handler runs them again: a released temporary is nil, so each is
  // released once. That second run has a block of its own behind it, so a later exception comes
  // back to it, which holds the last, and normal flow passes the releases with one jump and no
  // test. Only then does that exception go on to the statement's handler, as a release of the
  // elements of an array or a method's clean-up goes on before its exception does.
  Ref<SymbolTable> holders = ReleaseHoldersTable();
  TacAddr const* held = holders->releaseHolder;
  TacAddr const* spare = holders->releaseSpare;
  TacAddr const* again = NewLabel();
  TacAddr const* passOn = NewLabel();
  TacAddr const* done = NewLabel();
  for (uint32_t i = 0; i < count; ++i) FinalizeVariable((*temporaries)[i], wrapper);
  wrapper->AddLine(HandleException, held, nilTacAddr, done);
  wrapper->AddLine(Label, again, nilTacAddr, nilTacAddr);
  // What the spare kept from an earlier pass goes among the releases, in front of the block: its
  // destructor may raise too.
  wrapper->AddLine(Unlock, spare, nilTacAddr, nilTacAddr);
  for (uint32_t i = 0; i < count; ++i) FinalizeVariable((*temporaries)[i], wrapper);
  wrapper->AddLine(HandleException, held, nilTacAddr, passOn);
  wrapper->AddLine(Jump, nilTacAddr, nilTacAddr, again);
  wrapper->AddLine(Label, passOn, nilTacAddr, nilTacAddr);
  // Only a raise reaches this point, so the holder holds it. It is nil again before the exception
  // goes on, since a later pass through the handler stores into it; the spare holds the
  // reference, which a handler of this frame does not hand back.
  wrapper->AddLine(Store, held, nilTacAddr, spare);
  wrapper->AddLine(Store, gTacZero, nilTacAddr, held);
  wrapper->AddLine(PutParam, spare, nilTacAddr, nilTacAddr);
  wrapper->AddLine(Intrinsic, IntrinsicTacAddr(kIntrinsic_RuntimeReraiseException), nilTacAddr, nilTacAddr);
  // Reached when the handler lies in a caller, or when none took the exception.
  wrapper->AddLine(Unlock, spare, nilTacAddr, nilTacAddr);
  wrapper->AddLine(Label, done, nilTacAddr, nilTacAddr);
  return wrapper;
}

// ---- no value

Ref<SemBase> SemNoValue::New(bool enclosed, SourceLocation const& location) {
  Ref<SemBase> handle;
  if (SemNoValue* value = BindTo<SemNoValue>(handle, new (std::nothrow) SemNoValue)) {
    value->enclosed = enclosed;
    value->location = location;
  }
  return handle;
}

string SemNoValue::toString() const { return string(enclosed ? "(())" : "()"); }

Ref<SemBase> SemNoValue::Clone() { return New(enclosed, location); }


Ref<SemBase> ListItem(Ref<SemBase> item) {
  return item ? item : SemNoValue::New(false, SourceLocation(current_line()));
}

Ref<SemBase> JoinListItems(Ref<SemBase> items, Ref<SemBase> item) {
  // Null items are a list whose items so far all had no value, and were reported.
  if (IsNoValue(items)) {
    Error(kErrTypeMismatch, items->Location());
    items = Ref<SemBase>();
  }
  if (!item || IsNoValue(item)) {
    Error(kErrTypeMismatch, item ? item->Location() : SourceLocation(current_line()));
    return items;
  }
  return ConcatList(items, item);
}

Ref<SemBase> ParenthesizedArguments(Ref<SemBase> list) {
  if (!IsNoValue(list)) return list;
  Error(kErrTypeMismatch, list->Location());
  return Ref<SemBase>();
}

Ref<SemBase> ParenthesizedOperand(Ref<SemBase> list) {
  return IsNoValue(list) ? SemNoValue::New(true, list->Location()) : list;
}

Ref<SemBase> OperandItems(Ref<SemBase> list) {
  SemNoValue* none = NoValueOf(list);
  if (none && !none->enclosed) return Ref<SemBase>();
  return ParenthesizedArguments(list);
}

Ref<SemBase> NoEmptyOperand(Ref<SemBase> value) {
  if (!value) Error(kErrTypeMismatch, SourceLocation(current_line()));
  return value;
}
