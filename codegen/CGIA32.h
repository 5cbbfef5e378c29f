#pragma once

// The IA-32 back end: three-address code to 32-bit little-endian machine code, one FunctionBlock
// per function.
//
// Frame of a generated function (T = the frame table's total storage, S = T + 4, F = S, S + 4 with
// an Integer-sized result, S + 8 with a Single or Double one):
//   EBP + 8 ...     incoming arguments, the first at EBP + 8
//   EBP - T .. - 1  locals, each at EBP - (offset + size)
//   EBP - S         ESP after the prologue's pushes, and ESP between any two lines; every call
//                   that pushed arguments reloads ESP from here (a call that pushed none returns
//                   with ESP unchanged), and the runtime's handler search resumes a handler
//                   through it
//   EBP - F         the return value (a Single is held as a Double)
//   below           EBX, ESI, EDI as far as the function uses them
//
// The register cache is write-through: every store writes memory, and a register's operand list
// only says which operands currently have its value. It is dropped at every numeric label, after
// every call and after every handler block; a Poke drops the object fields and globals it may
// alias.
//
// A compiler temporary that only the next line reads is not written at all when that line is a
// copy into a variable of the same type (the result goes to the variable) or a conditional jump
// on it (the comparison jumps itself); the next line is then absorbed. Reads are counted over the
// whole compile before its first line, so a temporary read anywhere else keeps its store. A store
// that no read can see is left out: into a temporary never read, or into one whose only read
// follows the line that writes it (the prologue's zeroing of such a temporary, for one).

#include "codegen/IA32OpWriter.h"
#include "codegen/codegenerator.h"
#include "foundation/IntMap.h"

// Reads of each compiler temporary of a compile: an open-addressing table keyed by operand.
class TemporaryReads {
 public:
  TemporaryReads() : mSlots(nullptr), mMask(0) {}
  ~TemporaryReads() { delete[] mSlots; }
  TemporaryReads(const TemporaryReads&) = delete;
  TemporaryReads& operator=(const TemporaryReads&) = delete;

  // Room for count temporaries, all forgotten; false when memory is exhausted (then every
  // operand answers -1).
  bool Reset(unsigned long count);
  void AddTemporary(TacAddr const* t);
  void CountRead(TacAddr const* a);  // ignores operands that are not temporaries
  int Reads(TacAddr const* a) const;  // -1 for an operand that is not a temporary
  // The line that writes a temporary read once, right before the line that reads it.
  void SetDefinition(TacAddr const* t, TacLine const* line);
  TacLine const* Definition(TacAddr const* t) const;

 private:
  struct Slot {
    TacAddr const* key;
    int reads;
    TacLine const* definition;
  };
  Slot* Find(TacAddr const* a) const;
  Slot* mSlots;
  unsigned mMask;  // slot count - 1; the count is a power of two at least twice the temporaries
};

struct CGIA32Options {
  CGIA32Options() : word(0) {}
  int32_t word;  // no code generation step depends on it
};

class CGIA32 : public CodeGenerator, public IA32OpWriter {
 public:
  CGIA32();
  ~CGIA32() override;

  // False when the heap refused the copy of the names (a refused list is refused again).
  [[nodiscard]] virtual bool Configure(CGIA32Options options, SimpleVector<string> const& intrinsicLinkNames);

  void ia32_Write8(char v) override;
  void ia32_Write16(int v) override;
  void ia32_Write32(int v) override;

  void BeginFunction(string name) override;
  void EndFunction() override;
  CodeModule::Family TargetProcessorFamily() override { return CodeModule::kIA32Family; }
  int CodeBufferLength() override;
  void CompileLineBefore(TacLine const& line) override;
  void PrepareBlock(TacBlock const* block) override;

#define TAC_OP(name, mnemonic, meaning) void tac_##name(TacLine const& line) override;
#include "compiler/model/tacops.def"
#undef TAC_OP

 protected:
  // Register services.
  static bool RegMatchesScheme(int reg, int mask) { return (mask >> reg) & 1; }
  static int SchemeExclude(int reg, int mask) { return mask & ~(1 << reg); }
  int HitClock() { return ++mClock; }
  void Touch(int reg);
  void InvalidateRegisters();
  void ResetRegisters();
  int AllocateRegister(int mask);

  // Operand services.
  int LoadTacAddr(TacAddr const* a, int mask);
  void StoreTacAddr(int reg, TacAddr const* a);
  void PushTacAddr(TacAddr const* a);
  void PushFloatTacAddr(TacAddr const* a);
  void PopFloatTacAddr(TacAddr const* a);
  void LoadGlobal(TacAddr const* a, int k);

  // Call services.
  void PushCallParameters();
  void ClearCallParameters();
  void GetReturnedResult(TacLine const& line);
  void CallByName(string name, string name2, TacLine const& line);

  int FindLabel(int label, int k);
  void PlaceLabel(int label);
  void PatchJumpToHere(int field);
  int StoredESPOffset() const;
  static int ModDisp(int d) { return (d >= -128 && d <= 127) ? 1 : 2; }

 private:
  enum LockKind { kLock, kUnlock, kSwapLocks };
  enum IntegerOperation { kAdd, kSubtract, kMultiply };

  string IntrinsicLinkName(long n) const;
  bool LockRoutine(TacAddr const* a, LockKind kind, string& name) const;
  void SetToNil(TacAddr const* a);
  bool ReadOnlyByNextLine(TacAddr const* a) const;
  bool StoreIsDead(TacLine const& line, TacAddr const* c) const;
  TacAddr const* ResultTarget(TacLine const& line);
  void StoreResult(int reg, TacLine const& line);
  TacLine const* FusedJump(TacLine const& line, bool& whenTrue);
  int CompareOperands(TacAddr const* a, TacAddr const* b, int cc, int& used);
  void CompareWithImmediate(int reg, int32_t value);
  void FloatOp(TacLine const& line, void (IA32OpWriter::*op)(), int memoryOp);
  void FloatMemoryOperation(int op, TacAddr const* m);
  void IntegerOp(TacLine const& line, IntegerOperation op);
  void IntegerCompare(TacLine const& line, int cc);
  void FloatCompare(TacLine const& line, TacAddr const* first, TacAddr const* second, int mask,
                    int value, int cc);
  void ConditionalJump(TacLine const& line, int cc);
  void Division(TacLine const& line, bool remainder);
  void Peek(TacLine const& line, bool isByte);
  void PeekFloat(TacLine const& line, bool isDouble);
  void Poke(TacLine const& line, bool isByte);
  void PokeFloat(TacLine const& line, bool isDouble);
  void EndWithPrologueAndEpilogue();
  void MarkHandlerSite(HandlerSiteKind kind);
  void OpenHandlerSite(HandlerSiteKind kind, TacAddr const* label);
  void ObjectAddress(TacAddr const* a, int excludeMask, int& base, int& disp);
  void ForgetAliasedOperands();
  void CheckGrown(uint32_t before, uint32_t size);
  void ResetLabels();

  CGIA32Options mOptions;
  Ref<SymbolTable> mFrameTable;
  SimpleVector<LabelPosition> mPendingJumps;  // label -1 once patched
  // Label lookups by number, so placing and finding labels stays linear in a large function.
  IntMap<int>* mPlacedIndex;       // label -> body offset
  IntMap<int>* mPendingHeads;      // label -> newest pending jump, chained through mPendingNext
  SimpleVector<int> mPendingNext;
  int mOpenJumps;
  TacAddr const* mBaseObject;
  int mBaseOffset;
  int mClock;
  RegisterState mRegisters[8];
  bool mHasReturnValue;
  bool mReturnIsFloat;
  SimpleVector<TacAddr const*> mCallParameters;
  SimpleVector<TacAddr const*> mIncomingParameters;
  TemporaryReads mTemporaryReads;
};
