#pragma once

#include <stdint.h>

// The compile driver: one program text in, a CodeModule or nothing out. It runs the declaration
// pre-scan, the parser (whose actions build three-address code) and, when no error was reported,
// a back end. It also decides which errors reach the caller: all of them, or only syntax errors
// when the pre-scan met a block that its End line does not close.

#include "codegen/CGIA32.h"
#include "codegen/CGPPC.h"
#include "codegen/DebuggerSymbols.h"
#include "codegen/codestorage.h"
#include "compiler/model/CompilerDelegate.h"
#include "compiler/model/DeclarationTable.h"
#include "compiler/model/LanguageOptions.h"
#include "foundation/Ref.h"
#include "foundation/SimpleVector.h"
#include "foundation/string.h"
#include "foundation/stringmap.h"

enum CompileTarget {
  kTargetPowerPC = 0,
  kTargetIA32 = 1,
};

// The stack a compile takes at most, measured for the deepest programs the parser's nesting limits
// allow: the parser's stacks live in its frame at their full size, so the need hardly depends on
// the program (106 KB for every shape, 113 KB under the sanitizers). Error 93 at the first line,
// and nothing is compiled, when the calling thread has less left: a crash of the host otherwise.
constexpr uintptr_t kCompileStackNeed = 128 * 1024;

// Whether the calling thread's stack leaves kCompileStackNeed below the caller; true when the
// system does not say where the stack ends.
bool CompileStackSuffices();

// Slots of the intrinsic link-name table (slots 0 and 44 stay empty).
constexpr unsigned long kIntrinsicLinkNameCount = 57;

class Compiler {
 public:
  Compiler();
  ~Compiler();
  Compiler(const Compiler&) = delete;
  Compiler& operator=(const Compiler&) = delete;

  // Not owned; may be nil, and then the compile reports nothing.
  void SetDelegate(CompilerDelegate* delegate) { mDelegate = delegate; }
  // Handed over: the compile deletes it with its context. A prefix serves one compile.
  void SetPrefix(ModuleDeclaration* prefix) { mPrefix = prefix; }
  CompilerDelegate* Delegate() const { return mDelegate; }
  ModuleDeclaration* Prefix() const { return mPrefix; }

  // The NUL-terminated text compiled; empty after any error, a stop asked by the delegate, or a
  // target without a back end.
  Ref<CodeModule> Compile(char const* text);

  LanguageOptions languageOptions;  // the flags every compile starts with
  SimpleVector<string> linkNames;   // intrinsic link names by number, set by the caller
  int target;                       // a CompileTarget
  CGIA32Options ia32Options;
  CGPPCOptions ppcOptions;
  // Names every compile sees as public Boolean constants of the root module.
  StringMap<bool> predefinedConstants;
  // When it holds a store, the compile is made with debug code on.
  Ref<DebuggerSymbols> debuggerSymbols;

 private:
  CompilerDelegate* mDelegate;
  ModuleDeclaration* mPrefix;
};

// Chosen for a whole parse when the pre-scan met an unclosed block: errors that follow from it
// would bury the syntax error that the user must fix, so only error 1 is passed on. The others
// still fail the compile; the first one is remembered so that a compile failing with nothing
// passed on can still report one error.
class SyntaxFilterDelegate : public CompilerDelegate {
 public:
  SyntaxFilterDelegate();

  bool CompilerFrontendProgress(int line, int total) override;
  bool CompilerOptimizerProgress(int done, int total) override;
  bool CompilerBackendProgress(int done, int total) override;
  bool CompilerError(CompileError error) override;
  void CompilerFailed(string message) override;

  // Re-points the filter and forgets what the previous compile dropped.
  void Reset(CompilerDelegate* wrapped);
  CompilerDelegate* Wrapped() const { return mWrapped; }
  bool PassedAnError() const { return mPassed; }
  bool DroppedAnError() const { return mDropped; }
  CompileError FirstDropped() const { return mFirstDropped; }

  // The process's one filter, made on first use.
  static SyntaxFilterDelegate* Shared();

 private:
  CompilerDelegate* mWrapped;
  bool mPassed;
  bool mDropped;
  CompileError mFirstDropped;
};
