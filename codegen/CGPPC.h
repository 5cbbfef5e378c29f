#pragma once

// The PowerPC back end: three-address code to 32-bit big-endian PowerPC code under the AIX linkage
// (r1 stack, r2 data-area base, arguments in r3-r10 and f1-f13, a 24-byte linkage area), one
// FunctionBlock per function.
//
// Frame after the prologue (P outgoing parameter area >= 32, R return slot 0/4/8, L locals):
//   0(r1)            back chain        4(r1) CR save, 8(r1) LR save (written by callees)
//   20(r1)           r2 save: every call reloads r2 from here
//   24(r1)           outgoing parameters
//   24+P(r1)         return value
//   24+P+R+o(r1)     the local at storage offset o
//   F-G-D .. F-G     saved f(32-m)..f31, then r(32-n)..r31 up to F, the caller's frame
// Below r1, -8(r1)..-1(r1) is scratch for moves between integer and float registers.
//
// The body is built in a fixed buffer; local displacements are written relative to 24 and
// completed with P + R once the body is done, when the prologue is written in front.

#include "codegen/PPCOpWriter.h"
#include "codegen/codegenerator.h"
#include "foundation/IntMap.h"

enum PPCLinkage {
  kPPCLinkageTOC = 0,           // r2 from the caller; function pointers are descriptors
  kPPCLinkageSelfRelative = 1,  // each prologue computes r2; function pointers are code addresses
};

struct CGPPCOptions {
  CGPPCOptions() : linkage(kPPCLinkageTOC), farFunctionPointers(false), farStrings(false), tracebackTables(false) {}
  int linkage;
  bool farFunctionPointers;  // 32-bit data-area offsets for function pointers
  bool farStrings;           // and for string literals
  bool tracebackTables;
};

// The body buffer holds one function; the prologue buffer one prologue (at most 39 words).
constexpr unsigned int kPPCBodyBufferSize = 524288;
constexpr unsigned int kPPCPrologBufferSize = 1024;
constexpr int kPPCLinkageAreaSize = 24;
constexpr int kPPCMinParameterArea = 32;
// Calls that may pass a variable list, and the array creator, get the full area of 8 + 12 words.
constexpr int kPPCVarargsParameterArea = 104;

// The function the mini-linker adds to every PowerPC module: it calls through the descriptor
// whose address is in r12, saving the caller's r2 at 20(r1).
constexpr char kPtrGlueName[] = "%__ptr_glue";

class CGPPC;

class PrologBufWriter : public PPCOpBufWriter {
 public:
  explicit PrologBufWriter(CGPPC* owner) : PPCOpBufWriter(kPPCPrologBufferSize), mOwner(owner) {}
  void ppc_BufferFullError() override;

 private:
  CGPPC* mOwner;
};

class CGPPC : public CodeGenerator, public PPCOpBufWriter {
 public:
  CGPPC();
  ~CGPPC() override;

  void BeginFunction(string name) override;
  void EndFunction() override;
  CodeModule::Family TargetProcessorFamily() override { return CodeModule::kPowerPCFamily; }
  int CodeBufferLength() override { return Length(); }
  void CompileLineBefore(TacLine const& line) override;
  void CompileLineAfter(TacLine const& line) override;

#define TAC_OP(name, mnemonic, meaning) void tac_##name(TacLine const& line) override;
#include "compiler/model/tacops.def"
#undef TAC_OP

  // False when the heap refused the copy of the names (a refused list is refused again).
  [[nodiscard]] virtual bool Configure(CGPPCOptions options, SimpleVector<string> const& intrinsicLinkNames);
  void ppc_BufferFullError() override;

 protected:
  // Register cache.
  int AllocateRegister(bool isFloat);
  int LocateLoadedAddr(TacAddr const* a);
  int LoadTacAddr(TacAddr const* a);
  void LoadTacAddr(TacAddr const* a, int reg);
  void StoreTacAddr(int reg, TacAddr const* a);
  int HitClock() { return ++mClock; }
  void Touch(RegisterState* entry, TacAddr const* a);
  void Touch(RegisterState* entry);
  void ResetRegisters();
  void InvalidateRegisters(bool keepPreservedConstants);
  void BackFromFunctionCall(TacAddr const* result);
  void LoadGlobal(TacAddr const* a);
  void MarkLocalDataReference() {
    if (!mLocalReferences.push_back(Length())) MemoryRefused();
  }
  static bool ConstImmed(TacAddr const* a);

  // Labels and branches.
  int FindLabel(int label);
  void PlaceLabel(int label);
  void CheckForLongJumps();
  void GenerateLongJumpRepeater(int index);

  void GenerateTracebackTable(int prologueLength, int savedIntegerRegisters, int savedFloatRegisters);

 private:
  RegisterState* Entry(int reg, bool isFloat) { return isFloat ? &mFloatRegisters[reg] : &mIntRegisters[reg]; }
  // Base register and displacement of a symbol; marks its import or local reference.
  void Address(TacAddr const* a, int& base, int& disp);
  void CountIncomingParameters();
  string IntrinsicLinkName(long n) const;
  void CallByName(string name, string name2, TacAddr const* result);
  void LoadConstant(TacAddr const* a, int reg);
  void Peek(TacLine const& line, int kind);
  void Poke(TacLine const& line, int kind);
  void FloatOp(TacLine const& line, int op);
  void IntegerCompare(TacLine const& line, int shift, bool invert, bool swapConstant);
  void FloatCompare(TacLine const& line, int shift, bool invert);
  void ConditionalBranch(TacLine const& line, int bo, int bi);
  void Division(TacLine const& line, bool remainder);
  void LockCall(TacLine const& line, int kind);
  void CompleteFrame();

  CGPPCOptions mOptions;
  PrologBufWriter* mProlog;
  Ref<SymbolTable> mLocalSymbols;
  int mClock;
  int mOutParamOffset;
  int mOutParamArea;
  int mOutFloatCount;
  RegisterState mIntRegisters[32];
  RegisterState mFloatRegisters[32];
  SimpleVector<LabelPosition> mPlacedLabels;
  SimpleVector<LabelPosition> mWaitingBranches;
  SimpleVector<int> mLocalReferences;
  bool mMadeCall;
  bool mUsedCR;
  bool mHasReturnValue;
  bool mReturnIsFloat;
  TacAddr const* mBaseObject;
  int mBaseOffset;
  int mInParamBytes;
  int mInFloatCount;
  int mLastLongCheck;
  IntMap<int>* mPlacedIndex;  // label -> body offset, so finding a label stays constant-time
};
