#include "compiler/model/SrcContext.h"

#include <stdio.h>
#include <stdlib.h>

#include <new>

#include "compiler/model/ParserError.h"

SrcContext* gContext = nullptr;

// Enough for any one grammar action to finish once the heap has refused a request.
constexpr size_t kCompileMemoryReserve = 1 << 20;

// A context that could not be made whole says so by outOfMemory; the driver then compiles nothing.
SrcContext::SrcContext() {
  reserve = static_cast<char*>(malloc(kCompileMemoryReserve));
  symbolTables.BindNewObject(new (std::nothrow) SymbolTableList);
  Ref<SymbolTable> global;
  global.BindNewObject(new (std::nothrow) SymbolTable);
  if (!reserve || !symbolTables || !global || !global->Usable()) {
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
  // Past the last line (the pre-scan has read the whole text, or the parse has) it lies at the last.
  int line = current_line();
  if (lineCount > 0 && line >= lineCount) line = lineCount - 1;
  refusedAt = SourceLocation(line);
  // Before the parse (the pre-scan) no delegate listens yet: the driver reports it then.
  Error(kErrCodeBufferFull, refusedAt);
  outOfMemory = true;
  free(reserve);
  reserve = nullptr;
}

void CompileMemoryRefused() {
  if (gContext) gContext->MemoryRefused();
}

SrcContext::~SrcContext() {
  free(reserve);
  delete topLevelModule;
  if (gContext == this) gContext = nullptr;
  // Named labels are not in the pool's list; every other operand goes with the pool.
  for (uint32_t i = 0; i < labelOperands.size(); ++i) delete static_cast<ConstAddr*>(labelOperands[i]);
}

TacAddr const* SrcContext::NamedLabel(string name) {
  TacAddr* operand = nullptr;
  if (labelsByName.GetEntry(name, operand)) return operand;
  operand = new (std::nothrow) ConstAddr(NewLabel());
  if (!operand) {
    MemoryRefused();
    operand = new (std::nothrow) ConstAddr(nextLabel - 1);
    if (!operand) return gTacZero;
  }
  unsigned long owned = labelOperands.size();
  labelOperands.push_back(operand);
  if (labelOperands.size() == owned) {
    MemoryRefused();
    delete static_cast<ConstAddr*>(operand);
    return gTacZero;
  }
  labelsByName.AddEntry(name, operand);
  if (!labelsByName.HasEntry(name)) MemoryRefused();
  return operand;
}

// A refused operand is reported and stood in for by a shared one: the compile fails anyway.
TacAddr const* SrcContext::GetObjectSymbolAddr(IRDataType const& type, string const& name,
                                               unsigned int offset) {
  TacAddr* operand = nullptr;
  if (objectSymbols.GetEntry(name, operand)) return operand;
  operand = new (std::nothrow) SymbolAddr(ObjectStorage, type, name, offset);
  if (!operand) MemoryRefused();
  if (!operand || !AdoptOperand(operand)) return gTacZero;
  objectSymbols.AddEntry(name, operand);
  return operand;
}

TacAddr const* SrcContext::GetStaticSymbolAddr(IRDataType const& type, string const& linkName) {
  TacAddr* operand = nullptr;
  if (staticSymbols.GetEntry(linkName, operand)) return operand;
  operand = new (std::nothrow) SymbolAddr(StaticStorage, type, linkName, 0);
  if (!operand) MemoryRefused();
  if (!operand || !AdoptOperand(operand)) return gTacZero;
  staticSymbols.AddEntry(linkName, operand);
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
  if (!gTacOne) gTacOne = new (std::nothrow) ConstAddr(1);
  if (!gTacZero) gTacZero = new (std::nothrow) ConstAddr(0);
  if (!gTacTrue) {
    gTacTrue = new (std::nothrow) ConstAddr(1);
    gTacTrue->type = IRDataType(BooleanType);
  }
  if (!gTacFalse) {
    gTacFalse = new (std::nothrow) ConstAddr(0);
    gTacFalse->type = IRDataType(BooleanType);
  }
  if (!gTacFloatZero) gTacFloatZero = new (std::nothrow) ConstAddr(IRValue::Double(0.0), IRDataType(DoubleType));
  if (!nilTacAddr) {
    nilTacAddr = new (std::nothrow) ConstAddr(0);
    nilTacAddr->type = IRDataType(NullType);
  }
}
