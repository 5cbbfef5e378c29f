#pragma once

// The base of every back end: walks the three-address code of one compile line by line, hands each
// line to the handler of its opcode, keeps the function being built, queues the import records the
// handlers mark, files finished functions in a CodeModule and reports progress and errors to the
// compile's delegate.

#include "codegen/DebuggerSymbols.h"
#include "codegen/codestorage.h"
#include "compiler/model/CompilerDelegate.h"
#include "compiler/model/InterRep.h"
#include "compiler/model/ParserError.h"
#include "compiler/model/SymbolUtilities.h"
#include "foundation/Ref.h"
#include "foundation/SimpleVector.h"
#include "foundation/string.h"

// A function's imports are queued while its body is built; more than this many is error 93 (the
// PowerPC back end addresses them through 16-bit fields).
constexpr int kMaxPendingImports = 32768;

// Operands one register can be known to hold at once.
constexpr int kMaxCachedTacAddrs = 64;

// The cache state of one machine register.
class RegisterState {
 public:
  RegisterState();
  ~RegisterState();
  RegisterState(const RegisterState&) = delete;
  RegisterState& operator=(const RegisterState&) = delete;

  // Holds at most kMaxCachedTacAddrs - 1 operands: once full, a further one is not kept (the
  // cache only ever forgets, so a register is never thought to hold what it does not).
  void Record(TacAddr const* a);
  bool Contains(TacAddr const* a) const;
  void Clear(TacAddr const* a);
  void Clear();  // forgets every operand; used and clock stay
  bool Valid() const { return count > 0; }
  int Count() const { return count; }
  TacAddr const* Item(int i) const { return items[i]; }

  bool used;   // written in the current function
  int clock;   // the back end's use clock at the last hit
  // Inside the record: a cache the heap could refuse would change the code it lets the back end
  // make.
  TacAddr const* items[kMaxCachedTacAddrs];
  int count;
};

// A placed label or a pending jump field: label number and body offset.
struct LabelPosition {
  LabelPosition() : label(-1), offset(-1) {}
  LabelPosition(int label, int offset) : label(label), offset(offset) {}
  int label;
  int offset;
};

class CodeGenerator {
 public:
  CodeGenerator();
  virtual ~CodeGenerator();
  CodeGenerator(const CodeGenerator&) = delete;
  CodeGenerator& operator=(const CodeGenerator&) = delete;

  virtual void BeginFunction(string name) = 0;
  virtual void EndFunction() = 0;
  virtual CodeModule::Family TargetProcessorFamily() = 0;
  virtual int CodeBufferLength() = 0;
  virtual void CompileLineBefore(TacLine const&) {}
  virtual void CompileLineAfter(TacLine const&) {}
  // Sees the whole compile's code once before its first line is compiled.
  virtual void PrepareBlock(TacBlock const*) {}

  // One handler per opcode, in opcode order.
#define TAC_OP(name, mnemonic, meaning) virtual void tac_##name(TacLine const& line) = 0;
#include "compiler/model/tacops.def"
#undef TAC_OP

  // Receives progress and errors; without one, generation runs silently.
  void SetDelegate(CompilerDelegate* delegate) { mDelegate = delegate; }
  // With a store, every function gets a line index, filed there under its name.
  void SetDebug(Ref<DebuggerSymbols> debug) { mDebug = debug; }
  // The program's lines: an error on the closing code past the last line is given the last one.
  void SetLineCount(int lines) { mLineCount = lines; }

  // The whole compile's code as one module; empty after an error or an abort by the delegate.
  Ref<CodeModule> Generate(TacBlock* block, Ref<SymbolTableList> tables);
  void CompileOneLine(TacLine const& line);

  bool HadError() const { return mError; }

 protected:
  void NewFunction(string name, bool bigEndian);
  void FinishFunction();
  void Error(CompileErrorCode code);
  // A request the heap refused: error 93 at the line being compiled, reported once; generation
  // stops after the line, so the rest of it only has to stay safe. A refusal the compile context's
  // hook heard is reported so after the line.
  void MemoryRefused() {
    if (!mError) Error(kErrCodeBufferFull);
  }

  // Queues a record for the field k bytes into the instruction about to be written.
  void MarkImport(Import::Type type, string name, int k);
  void MarkImport(Import::Type type, string name, string name2, int k);
  // The pending records become the function's import list (once per function).
  void MakeImportListPermanent(Ref<FunctionBlock> function);
  // A prologue of distance bytes now stands in front of the body the pending records point into.
  void AdjustImportListOffsets(int distance);
  int PendingImportCount() const { return mPendingCount; }
  // The handler of a line has also done the work of the next one (the next line of the block);
  // that line is then not dispatched.
  void AbsorbNextLine(TacLine const& line) { mAbsorbedLine = line.next; }

  TacBlockIterator* mIterator;
  TacBlock* mBlock;
  Ref<SymbolTableList> mTables;
  Ref<CodeModule> mModule;
  Ref<FunctionBlock> mFunction;
  SourceLocation mLocation;
  // Filled only when a debugger symbol store asks for line indexes.
  Ref<CodeOffsetToLineIndex> mLineIndex;
  Ref<DebuggerSymbols> mDebug;
  SimpleVector<string> mIntrinsicLinkNames;
  Import* mPendingImports;
  int mPendingCount;
  CompilerDelegate* mDelegate;
  TacLine const* mAbsorbedLine;
  int mLineCount;  // 0: unknown
  bool mError;
};
