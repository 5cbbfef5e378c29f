#include "compiler/statements/Modules.h"

#include "compiler/model/SrcContext.h"
#include "compiler/model/SymbolUtilities.h"

Ref<SemBase> CompileModule(Ref<SemBase> name) {
  // The module found from the module current before the block: Module blocks stand at the top level.
  ModuleDeclaration* enclosing = gContext->CurrentModule();
  unsigned long table = NewSymTable(StaticStorage, name->toString());
  Ref<SemBase> head = SemValue::New(gContext->GetLiteral(static_cast<long>(table)), nullptr);
  gContext->openModule = enclosing ? enclosing->LookupModule(name->toString()) : nullptr;
  gContext->inModule = true;
  return head;
}

Ref<SemBase> CompileEndModule(Ref<SemBase>, Ref<SemBase> members) {
  gContext->inModule = false;
  gContext->openModule = nullptr;
  PopSymTable();
  return members;
}
