#include "compiler/statements/Initialization.h"

#include "compiler/model/SrcContext.h"

void InitializeVariable(SymbolID symbol, Ref<SemBase> code) {
  if (!symbol.InitializationAllowed()) return;
  // String, object and array variables start as nil, the Integer 0.
  TacAddr const* zero = symbol.GetType().IsFloat() ? gTacFloatZero : gTacZero;
  code->AddLine(Store, zero, nilTacAddr, symbol.GetAddr());
}

void InitializeSymbols(Ref<SemBase> table, Ref<SemBase> code) {
  unsigned long number = static_cast<unsigned long>(table->GetValue().GetSInt32());
  Ref<SymbolTable> symbols = gContext->symbolTables->GetTable(number);
  if (!symbols) return;
  for (SymbolTableIterator it(symbols); it.Next();) InitializeVariable(it.Value(), code);
}
