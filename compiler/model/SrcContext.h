// The state of one running compile, reached through gContext. There is one compile at a time in
// a process.
#ifndef VQ_COMPILER_MODEL_SRCCONTEXT_H
#define VQ_COMPILER_MODEL_SRCCONTEXT_H

#include <stdint.h>

#include "codegen/DebuggerSymbols.h"
#include "compiler/model/CompilerDelegate.h"
#include "compiler/model/DeclarationTable.h"
#include "compiler/model/InterRep.h"
#include "compiler/model/LanguageOptions.h"
#include "compiler/model/SemBase.h"
#include "compiler/model/SymbolUtilities.h"
#include "foundation/Ref.h"
#include "foundation/Refusal.h"
#include "foundation/SimpleVector.h"
#include "foundation/string.h"
#include "foundation/stringmap.h"

// The context is its compile's literal pool: the operands it owns die with it.
class SrcContext : public TacLiteralPool {
 public:
  SrcContext();
  // Deletes the top-level module and clears gContext when gContext names this context.
  ~SrcContext() override;

  // The open Module block's module, else the top-level module (which may be null).
  ModuleDeclaration* CurrentModule() const { return inModule ? openModule : topLevelModule; }
  // The next label number; the first of a compile is 1.
  long NewLabel() { return nextLabel++; }
  // A GoTo target's operand, one per name ignoring case, outside the pool's caches.
  TacAddr const* NamedLabel(string name);
  // Cached by name alone: a later call returns the first operand whatever type and offset it has.
  TacAddr const* GetObjectSymbolAddr(IRDataType const& type, string const& name, unsigned int offset);
  TacAddr const* GetStaticSymbolAddr(IRDataType const& type, string const& linkName);

  // A request the heap refused, told by the refusal hook this context installs for its life (and
  // by callers that learn of one otherwise). The first is final: it marks the compile failed,
  // notes the line and gives the report's heap reserve back, nothing else, since it runs inside
  // an allocation; ReportRefusal tells the
  // delegate later. Later errors are consequences and go unreported.
  void MemoryRefused();
  // Error 93 at the noted line, once, when a request was refused and no report was made yet;
  // true when a request was refused.
  bool ReportRefusal();

  void DumpSymbols();
  void DumpCode();

  CompilerDelegate* delegate = nullptr;  // not owned
  Ref<SymbolTable> currentSymbolTable;   // the innermost open scope's table
  Ref<SymbolTableList> symbolTables;     // every table of the compile; 0 is the global table
  Ref<SemBase> programCode;              // a SemCode without result
  ModuleDeclaration* topLevelModule = nullptr;  // owned
  SimpleVector<Ref<SemBase> > selectStack;      // selectors of open Select Case, innermost last
  SimpleVector<TacAddr const*> loopExitStack;   // exit labels of open loops, innermost last
  FunctionDeclaration* currentMethod = nullptr;
  PropertyDeclaration* currentProperty = nullptr;
  bool inClass = false;
  ClassDeclaration* currentClass = nullptr;
  bool inModule = false;
  ModuleDeclaration* openModule = nullptr;
  LanguageOptions languageOptions;
  SimpleVector<LanguageOptions> pragmaStack;  // saved at each method start
  Ref<DebuggerSymbols> debuggerSymbols;       // the compile's debug-symbol target, or empty
  int32_t conditionalDepth = 0;               // open #if blocks
  SimpleVector<bool> conditionalStack;        // per open #if: a branch was compiled
  bool failed = false;
  bool outOfMemory = false;  // a request was refused: the compile fails with error 93
  bool refusalReported = false;
  SourceLocation refusedAt;  // the line being compiled at the first refusal
  int lineCount = 0;         // the program's lines, once the pre-scan has counted them
  int backEndLine = -1;      // the line the back end compiles, while it does
  long nextLabel = 1;
  StringMap<TacAddr*> labelsByName;      // named labels met so far, ignoring case
  SimpleVector<TacAddr*> labelOperands;  // the same operands, owned by the context
  StringMap<TacAddr*> objectSymbols;     // by name, ignoring case
  StringMap<TacAddr*> staticSymbols;     // by link name, ignoring case
  // The names of the variables each block (the top level, a Module block, a class body) has
  // declared so far, by the block's declaration record (VerifyDeclaredOnceIn); the context owns
  // the name sets.
  IntMap<StringMap<bool>*> variableNamesByBlock;
  LockableDeclarationItem* orphans = nullptr;  // locked records no list took (KeepOrphan)

 private:
  RefusalHook outerHook = nullptr;       // restored when this context ends
  SrcContext* outerContext = nullptr;    // the context that heard refusals before this one
};

extern SrcContext* gContext;

// Binds gContext to the context, then makes the six shared operands that do not exist yet (so
// once per process).
void InitParserGlobals(SrcContext* context);

#endif
