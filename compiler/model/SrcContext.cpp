#include "compiler/model/SrcContext.h"

#include <stdio.h>
#include <stdlib.h>

#include <new>

#include "compiler/model/ParserError.h"

SrcContext* gContext = nullptr;

namespace {

// The context whose compile hears of refusals: the innermost one alive (contexts nest, a VqScript
// compile three deep).
SrcContext* sHearing = nullptr;

// Heap kept back for the report of a refusal (the delegate formats and shows it): the one reserve,
// given back at the first refusal a context hears, made again by the next context.
constexpr size_t kReportReserve = 64 << 10;
char* sReportReserve = nullptr;

void HearRefusal() {
  if (sHearing) sHearing->MemoryRefused();
}

}  // namespace

// A context that could not be made whole says so by outOfMemory; the driver then compiles nothing.
SrcContext::SrcContext() {
  if (!sReportReserve) sReportReserve = static_cast<char*>(malloc(kReportReserve));
  outerContext = sHearing;
  outerHook = SetRefusalHook(&HearRefusal);
  sHearing = this;
  if (!sReportReserve) outOfMemory = true;
  symbolTables.BindNewObject(NewNoted<SymbolTableList>());
  Ref<SymbolTable> global;
  global.BindNewObject(NewNoted<SymbolTable>());
  if (outOfMemory || !symbolTables || !global || !global->Usable()) {
    outOfMemory = true;
    return;
  }
  global->SetStorageClass(StaticStorage);
  currentSymbolTable = global;
  symbolTables->AddTable(global);
  if (symbolTables->GetTableCount() != 1) outOfMemory = true;
  programCode = SemCode::New(IRDataType(), nullptr);
  if (!programCode) outOfMemory = true;
}

void SrcContext::MemoryRefused() {
  if (outOfMemory) return;
  outOfMemory = true;
  failed = true;
  refusedAt = SourceLocation(backEndLine >= 0 ? backEndLine : current_line());
  free(sReportReserve);
  sReportReserve = nullptr;
}

void KeepOrphan(LockableDeclarationItem* item) {
  if (!gContext) {
    item->Unlock();
    return;
  }
  item->orphanNext = gContext->orphans;
  gContext->orphans = item;
}

bool SrcContext::ReportRefusal() {
  if (!outOfMemory) return false;
  if (refusalReported) return true;
  refusalReported = true;
  // Past the last line (the pre-scan has read the whole text, or the parse has) it lies at the last.
  int line = LineWithinProgram(refusedAt.startLine, lineCount);
  if (line < 0) line = 0;
  if (delegate) delegate->CompilerError(CompileError(kErrCodeBufferFull, SourceLocation(line)));
  return true;
}

SrcContext::~SrcContext() {
  if (sHearing == this) {
    sHearing = outerContext;
    SetRefusalHook(outerHook);
  }
  delete topLevelModule;
  while (orphans) {
    LockableDeclarationItem* item = orphans;
    orphans = item->orphanNext;
    item->orphanNext = nullptr;
    item->Unlock();
  }
  if (gContext == this) gContext = nullptr;
  // Named labels are not in the pool's list; every other operand goes with the pool.
  for (uint32_t i = 0; i < labelOperands.size(); ++i) delete static_cast<ConstAddr*>(labelOperands[i]);
  for (IntMapEntry<StringMap<bool>*>* e = variableNamesByBlock.First(); e; e = e->nextInOrder) delete e->value;
}

TacAddr const* SrcContext::NamedLabel(string name) {
  TacAddr* operand = nullptr;
  if (labelsByName.GetEntry(name, operand)) return operand;
  operand = NewNoted<ConstAddr>(NewLabel());
  if (!operand) return gTacZero;
  if (!labelOperands.push_back(operand)) {
    delete static_cast<ConstAddr*>(operand);
    return gTacZero;
  }
  // Owned by the list even when the map refused it: the compile has failed, a second lookup of the
  // name makes another.
  (void)labelsByName.AddEntry(name, operand);
  return operand;
}

// A refused operand is reported and stood in for by a shared one: the compile fails anyway.
TacAddr const* SrcContext::GetObjectSymbolAddr(IRDataType const& type, string const& name,
                                               unsigned int offset) {
  TacAddr* operand = nullptr;
  if (objectSymbols.GetEntry(name, operand)) return operand;
  operand = NewNoted<SymbolAddr>(ObjectStorage, type, name, offset);
  if (!operand || !AdoptOperand(operand)) return gTacZero;
  (void)objectSymbols.AddEntry(name, operand);  // the pool owns it; an unfiled one is only made again
  return operand;
}

TacAddr const* SrcContext::GetStaticSymbolAddr(IRDataType const& type, string const& linkName) {
  TacAddr* operand = nullptr;
  if (staticSymbols.GetEntry(linkName, operand)) return operand;
  operand = NewNoted<SymbolAddr>(StaticStorage, type, linkName, 0);
  if (!operand || !AdoptOperand(operand)) return gTacZero;
  (void)staticSymbols.AddEntry(linkName, operand);  // the pool owns it; an unfiled one is only made again
  return operand;
}

void SrcContext::DumpSymbols() {
  for (unsigned long i = 0; i < symbolTables->GetTableCount(); ++i) {
    printf("TABLE %d\n", static_cast<int>(i));
    symbolTables->GetTable(i)->DebugPrint();
  }
}

void SrcContext::DumpCode() {
  int n = 0;
  TacBlockIterator it(programCode->Code());
  while (it.Next()) {
    printf("%d\t%s\n", n++, it.Value()->toString().CString());
  }
}

void InitParserGlobals(SrcContext* context) {
  gContext = context;
  if (!gTacOne) gTacOne = NewNoted<ConstAddr>(1);
  if (!gTacZero) gTacZero = NewNoted<ConstAddr>(0);
  if (!gTacTrue) {
    gTacTrue = NewNoted<ConstAddr>(1);
    gTacTrue->type = IRDataType(BooleanType);
  }
  if (!gTacFalse) {
    gTacFalse = NewNoted<ConstAddr>(0);
    gTacFalse->type = IRDataType(BooleanType);
  }
  if (!gTacFloatZero) gTacFloatZero = NewNoted<ConstAddr>(IRValue::Double(0.0), IRDataType(DoubleType));
  if (!nilTacAddr) {
    nilTacAddr = NewNoted<ConstAddr>(0);
    nilTacAddr->type = IRDataType(NullType);
  }
}
