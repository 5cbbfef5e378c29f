#include "codegen/compiler.h"

#include <new>

#include "codegen/DebugSymbolExport.h"
#include "compiler/frontend/Miner.h"
#include "compiler/frontend/Parser.h"
#include "compiler/frontend/lexer.h"
#include "compiler/model/SrcContext.h"
#include "compiler/statements/Exceptions.h"
#include "runtime/ThreadStack.h"

Compiler::Compiler()
    : linkNames(kIntrinsicLinkNameCount), target(kTargetIA32), mDelegate(nullptr), mPrefix(nullptr) {}

Compiler::~Compiler() {}

namespace {

void AddPredefinedConstants(ModuleDeclaration* root, StringMap<bool>& constants) {
  StringMapIterator<bool>* it = NewNoted<StringMapIterator<bool>>(&constants);
  if (!it) return;
  bool value = false;
  while (it->Next(value)) {
    ConstantDeclaration* constant = ConstantDeclaration::New();
    if (!constant) continue;
    constant->SetScope(ScopedDeclaration::PublicScope);
    constant->SetName(it->Key());
    constant->SetType(IRDataType(BooleanType));
    constant->SetValue(IRValue::SInt32(value ? 1 : 0));
    root->AddConstant(constant);
  }
  delete it;
}

}  // namespace

bool CompileStackSuffices() { return ThreadStackLeft() >= kCompileStackNeed; }

Ref<CodeModule> Compiler::Compile(char const* text) {
  Ref<CodeModule> result;
  SrcContext* context = CompileStackSuffices() ? NewNoted<SrcContext>() : nullptr;
  if (!context || context->outOfMemory) {
    // No room to start, on the heap or the stack: error 93 at the first line, and nothing is
    // compiled.
    delete context;
    delete mPrefix;
    mPrefix = nullptr;
    if (mDelegate) mDelegate->CompilerError(CompileError(kErrCodeBufferFull, SourceLocation(0, -1, 0, -1)));
    return result;
  }
  InitParserGlobals(context);

  context->languageOptions = languageOptions;
  context->languageOptions.debugCode = bool(debuggerSymbols);

  bool unclosed = false;
  context->topLevelModule = ExtractDeclarations(text, unclosed, mPrefix);
  // The context deletes the prefix with itself: a second Compile must not find it here.
  mPrefix = nullptr;
  // A refusal in the pre-scan reached no delegate: the parse would only meet its consequences.
  // Counted here: the pre-scan may have pointed the lexer at other texts (a host method's
  // declaration), whose count it then holds.
  context->lineCount = ProgramLineCount(text);

  SyntaxFilterDelegate* filter = nullptr;
  if (unclosed) {
    filter = SyntaxFilterDelegate::Shared();
    filter->Reset(mDelegate);
    context->delegate = filter;
  } else {
    context->delegate = mDelegate;
  }
  if (debuggerSymbols) context->debuggerSymbols = debuggerSymbols;
  if (context->topLevelModule) AddPredefinedConstants(context->topLevelModule, predefinedConstants);

  // Before the parse (the pre-scan) and after it: the delegate hears of a refusal from here or
  // from the parse's own checks, once.
  const bool refusedEarly = context->ReportRefusal();
  InitLexer(text);
  bool failed = refusedEarly || yyparse() != 0 || context->failed;
  if (context->ReportRefusal()) failed = true;

  // Under the filter a compile can fail with every error dropped; the caller then hears the first.
  if (failed && filter && !filter->PassedAnError() && filter->DroppedAnError() && mDelegate)
    mDelegate->CompilerError(filter->FirstDropped());

  // A store short of a table would show a debugger less than the code has: error 93 at the last line.
  if (!failed && debuggerSymbols && !CopyCompilerDataToDebugSymbols(context, debuggerSymbols)) {
    context->MemoryRefused();
    context->ReportRefusal();
    failed = true;
  }

  TacBlock* block = context->programCode ? context->programCode->Code() : nullptr;
  if (!failed && block && (target == kTargetIA32 || target == kTargetPowerPC)) {
    CodeGenerator* backEnd = nullptr;
    if (target == kTargetIA32) {
      CGIA32* ia32 = NewNoted<CGIA32>();
      if (ia32 && !ia32->Configure(ia32Options, linkNames)) context->MemoryRefused();
      backEnd = ia32;
    } else {
      CGPPC* ppc = NewNoted<CGPPC>();
      if (ppc && !ppc->Configure(ppcOptions, linkNames)) context->MemoryRefused();
      backEnd = ppc;
    }
    if (context->ReportRefusal()) {
      // The back end would make a module of a compile that has failed.
      delete backEnd;
      backEnd = nullptr;
    } else if (backEnd) {
      // Not the filter: back-end errors always reach the caller.
      backEnd->SetDelegate(mDelegate);
      backEnd->SetDebug(debuggerSymbols);
      backEnd->SetLineCount(context->lineCount);
      result = backEnd->Generate(block, context->symbolTables);
      // Refused after the last line (the module's filing): error 93 at the last line.
      if (context->outOfMemory && !backEnd->HadError()) {
        context->delegate = mDelegate;
        context->ReportRefusal();
      }
      if (context->outOfMemory) result = Ref<CodeModule>();
      delete backEnd;
    }
  }

  // The last token's value and the lexer's text pointer outlive the compile otherwise.
  yylval = Ref<SemBase>();
  ResetHandlerVariables();  // Catch clauses a syntax error left open
  ReleaseMainHandlerTable();
  delete context;  // with its root module; unbinds gContext
  // Only now: a refusal here is no failure of the compile, which has reported what it had.
  InitLexer("");
  return result;
}

SyntaxFilterDelegate::SyntaxFilterDelegate()
    : mWrapped(nullptr), mPassed(false), mDropped(false),
      mFirstDropped(kNoCompileError, SourceLocation()) {}

SyntaxFilterDelegate* SyntaxFilterDelegate::Shared() {
  static SyntaxFilterDelegate sFilter;
  return &sFilter;
}

void SyntaxFilterDelegate::Reset(CompilerDelegate* wrapped) {
  mWrapped = wrapped;
  mPassed = false;
  mDropped = false;
  mFirstDropped = CompileError(kNoCompileError, SourceLocation());
}

bool SyntaxFilterDelegate::CompilerFrontendProgress(int line, int total) {
  return mWrapped && mWrapped->CompilerFrontendProgress(line, total);
}

bool SyntaxFilterDelegate::CompilerOptimizerProgress(int done, int total) {
  return mWrapped && mWrapped->CompilerOptimizerProgress(done, total);
}

bool SyntaxFilterDelegate::CompilerBackendProgress(int done, int total) {
  return mWrapped && mWrapped->CompilerBackendProgress(done, total);
}

bool SyntaxFilterDelegate::CompilerError(CompileError error) {
  if (error.Type() == kErrSyntaxError) {
    mPassed = true;
    return mWrapped && mWrapped->CompilerError(error);
  }
  if (!mDropped) {
    mDropped = true;
    mFirstDropped = error;
  }
  return false;
}

void SyntaxFilterDelegate::CompilerFailed(string message) {
  if (mWrapped) mWrapped->CompilerFailed(message);
}
