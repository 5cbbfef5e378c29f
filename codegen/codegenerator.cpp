#include "codegen/codegenerator.h"

#include <new>

#include "compiler/model/SrcContext.h"

// ---- RegisterState

RegisterState::RegisterState() : used(false), clock(0), items(), count(0) {}

RegisterState::~RegisterState() {}

void RegisterState::Record(TacAddr const* a) {
  used = true;
  items[count++] = a;
  if (count == kMaxCachedTacAddrs) count = kMaxCachedTacAddrs - 1;
}

bool RegisterState::Contains(TacAddr const* a) const {
  for (int i = 0; i < count; ++i)
    if (items[i] == a) return true;
  return false;
}

void RegisterState::Clear(TacAddr const* a) {
  for (int i = 0; i < count; ++i) {
    if (items[i] == a) {
      items[i] = items[--count];
      return;
    }
  }
}

void RegisterState::Clear() { count = 0; }

// ---- CodeGenerator

namespace {

typedef void (CodeGenerator::*LineHandler)(TacLine const&);

// Indexed by opcode.
const LineHandler kHandlers[] = {
#define TAC_OP(name, mnemonic, meaning) &CodeGenerator::tac_##name,
#include "compiler/model/tacops.def"
#undef TAC_OP
};
constexpr int kOpcodeCount = int(sizeof kHandlers / sizeof kHandlers[0]);

}  // namespace

CodeGenerator::CodeGenerator()
    : mIterator(nullptr),
      mBlock(nullptr),
      mPendingImports(NewNotedArray<Import>(kMaxPendingImports)),
      mPendingCount(0),
      mDelegate(nullptr),
      mAbsorbedLine(nullptr),
      mLineCount(0),
      mError(false) {}

CodeGenerator::~CodeGenerator() {
  delete mIterator;
  delete[] mPendingImports;
}

Ref<CodeModule> CodeGenerator::Generate(TacBlock* block, Ref<SymbolTableList> tables) {
  mBlock = block;
  mTables = tables;
  // An error before the first line is compiled (memory refused) lies at that line.
  long first = block && block->first ? block->first->line : 0;
  mLocation = SourceLocation(first, -1, first, -1);
  mModule.BindNewObject(NewNoted<CodeModule>());
  if (!mModule || !mPendingImports) {
    Error(kErrCodeBufferFull);
    mModule = Ref<CodeModule>();
    mTables = Ref<SymbolTableList>();
    mBlock = nullptr;
    return mModule;
  }
  mModule->SetFamily(TargetProcessorFamily());

  int total = 0;
  if (mDelegate) {
    TacBlockIterator counter(block);
    while (counter.Next()) ++total;
  }

  delete mIterator;
  mIterator = NewNoted<TacBlockIterator>(block);
  mError = false;
  mAbsorbedLine = nullptr;
  if (!mIterator) Error(kErrCodeBufferFull);
  PrepareBlock(block);
  // Everything up to the first String label is the main program, which therefore is filed first
  // and is the entry of the linked code.
  BeginFunction(string("% main"));  // a refused name is an unnamed entry, in a failed compile
  int i = 0;
  while (mIterator && !mError && mIterator->Next()) {
    CompileOneLine(*mIterator->Value());
    if (mDelegate) {
      if (mDelegate->CompilerBackendProgress(i, total)) mError = true;
      ++i;
    }
  }

  delete mIterator;
  mIterator = nullptr;
  mTables = Ref<SymbolTableList>();
  mBlock = nullptr;

  Ref<CodeModule> result = mModule;
  mModule = Ref<CodeModule>();
  if (mError) result = Ref<CodeModule>();
  return result;
}

void CodeGenerator::CompileOneLine(TacLine const& line) {
  mLocation = SourceLocation(line.line, -1, line.line, -1);
  if (gContext) gContext->backEndLine = int(line.line);
  CompileLineBefore(line);
  int op = int(line.opcode);
  if (&line == mAbsorbedLine)
    mAbsorbedLine = nullptr;
  else if (op >= 0 && op < kOpcodeCount)
    (this->*kHandlers[op])(line);
  CompileLineAfter(line);
  // The hook heard a refusal on the way: reported here, at this line, never from the allocation.
  if (gContext && gContext->outOfMemory) {
    gContext->refusalReported = true;
    MemoryRefused();
  }
}

void CodeGenerator::NewFunction(string name, bool bigEndian) {
  mFunction.BindNewObject(NewNoted<FunctionBlock>(bigEndian));
  if (mFunction)
    mFunction->SetName(name);
  else
    Error(kErrCodeBufferFull);
  mLineIndex = Ref<CodeOffsetToLineIndex>();
  if (mDebug) {
    // A debugger would find no lines for the function: as much a failure as lost code.
    mLineIndex.BindNewObject(NewNoted<CodeOffsetToLineIndex>());
    if (!mLineIndex || !mDebug->lineIndexes.AddEntry(name.GetUTF8String(), mLineIndex)) MemoryRefused();
  }
}

void CodeGenerator::FinishFunction() {
  if (mModule && mFunction && !mModule->AddFunction(mFunction)) MemoryRefused();
  mFunction = Ref<FunctionBlock>();
}

void CodeGenerator::Error(CompileErrorCode code) {
  // Generation stops at the first error: what follows on the same line is its consequence.
  if (mError) return;
  mError = true;
  // After a refused request every error is its consequence: the report is the refusal's.
  if (gContext && gContext->outOfMemory) {
    code = kErrCodeBufferFull;
    gContext->refusalReported = true;
  }
  // Without a delegate the error still stops generation; there is only no one to tell.
  SourceLocation at = mLocation;
  const int line = LineWithinProgram(at.startLine, mLineCount);
  if (line != at.startLine) at = SourceLocation(line);
  if (mDelegate) mDelegate->CompilerError(CompileError(code, at));
}

void CodeGenerator::MarkImport(Import::Type type, string name, int k) {
  MarkImport(type, name, string(), k);
}

void CodeGenerator::MarkImport(Import::Type type, string name, string name2, int k) {
  if (mPendingCount >= kMaxPendingImports || !mPendingImports) {
    // Once: the rest of the line may mark more imports, and generation stops after it.
    if (!mError) Error(kErrCodeBufferFull);
    return;
  }
  mPendingImports[mPendingCount++] = Import(type, name, name2, CodeBufferLength() + k);
}

void CodeGenerator::MakeImportListPermanent(Ref<FunctionBlock> function) {
  if (function) {
    SimpleVector<Import>& list = function->Imports();
    list.deleteAll();
    for (int i = 0; i < mPendingCount; ++i)
      if (!list.push_back(mPendingImports[i])) {
        MemoryRefused();
        break;
      }
  }
  mPendingCount = 0;
}

void CodeGenerator::AdjustImportListOffsets(int distance) {
  for (int i = 0; i < mPendingCount; ++i) mPendingImports[i].offset += distance;
}
