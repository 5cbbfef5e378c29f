#include "compiler/frontend/Parser.h"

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
  if (gContext->ReportRefusal()) return true;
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

Ref<SemBase> FilterTemporaryVariables(Ref<SemBase> code) {
  if (!code || !code->Code()) return code;
  TemporaryList* temporaries = code->Temporaries();
  if (!temporaries || temporaries->size() == 0) return code;
  Ref<SemBase> wrapper = SemCode::NewValueWrapper(code, nullptr);
  wrapper->Append(code);  // which hands the temporaries over with the code
  temporaries = wrapper->Temporaries();
  uint32_t count = temporaries->size();
  for (uint32_t i = 0; i < count; ++i) FinalizeVariable((*temporaries)[i], wrapper);
  return wrapper;
}

// ---- empty list items

// Names never hold parentheses, so no identifier of the text can be taken for the marker.
static char const kEmptyListItemText[] = "()";

Ref<SemBase> EmptyListItem() { return SemIdentifier::New(string(kEmptyListItemText)); }

bool IsEmptyListItem(Ref<SemBase> value) {
  return value && value->IsIdentifier() && value->toString() == string(kEmptyListItemText);
}

Ref<SemBase> JoinListItems(Ref<SemBase> items, Ref<SemBase> item) {
  // Null items are a list whose items so far were all empty, and were reported.
  if (IsEmptyListItem(items)) {
    Error(kErrTypeMismatch, items->Location());
    items = Ref<SemBase>();
  }
  if (!item) {
    Error(kErrTypeMismatch, SourceLocation(current_line()));
    return items;
  }
  return ConcatList(items, item);
}

Ref<SemBase> ParenthesizedArguments(Ref<SemBase> list) {
  if (!IsEmptyListItem(list)) return list;
  Error(kErrTypeMismatch, list->Location());
  return Ref<SemBase>();
}

Ref<SemBase> OperandItems(Ref<SemBase> list) { return IsEmptyListItem(list) ? Ref<SemBase>() : list; }

Ref<SemBase> NoEmptyOperand(Ref<SemBase> value) {
  if (!value) Error(kErrTypeMismatch, SourceLocation(current_line()));
  return value;
}
