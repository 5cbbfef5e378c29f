#include "compiler/model/SrcContext.h"

#include <stdio.h>

#include <new>

SrcContext* gContext = nullptr;

SrcContext::SrcContext() {
  symbolTables.BindNewObject(new (std::nothrow) SymbolTableList);
  Ref<SymbolTable> global;
  global.BindNewObject(new (std::nothrow) SymbolTable);
  global->SetStorageClass(StaticStorage);
  currentSymbolTable = global;
  symbolTables->AddTable(global);
  programCode = SemCode::New(IRDataType(), nullptr);
}

SrcContext::~SrcContext() {
  delete topLevelModule;
  if (gContext == this) gContext = nullptr;
  // Named labels are not in the pool's list; every other operand goes with the pool.
  for (uint32_t i = 0; i < labelOperands.size(); ++i) delete static_cast<ConstAddr*>(labelOperands[i]);
}

TacAddr const* SrcContext::NamedLabel(string name) {
  TacAddr* operand = nullptr;
  if (labelsByName.GetEntry(name, operand)) return operand;
  operand = new (std::nothrow) ConstAddr(NewLabel());
  labelOperands.push_back(operand);
  labelsByName.AddEntry(name, operand);
  return operand;
}

TacAddr const* SrcContext::GetObjectSymbolAddr(IRDataType const& type, string const& name,
                                               unsigned int offset) {
  TacAddr* operand = nullptr;
  if (objectSymbols.GetEntry(name, operand)) return operand;
  operand = new (std::nothrow) SymbolAddr(ObjectStorage, type, name, offset);
  objectSymbols.AddEntry(name, operand);
  AdoptOperand(operand);
  return operand;
}

TacAddr const* SrcContext::GetStaticSymbolAddr(IRDataType const& type, string const& linkName) {
  TacAddr* operand = nullptr;
  if (staticSymbols.GetEntry(linkName, operand)) return operand;
  operand = new (std::nothrow) SymbolAddr(StaticStorage, type, linkName, 0);
  staticSymbols.AddEntry(linkName, operand);
  AdoptOperand(operand);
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
