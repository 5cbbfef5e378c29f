/*
 * Turns three-address lines into 32-bit PowerPC machine code, one function at a time.
 * BeginFunction clears the per-function state, the tac_ handlers append to a body buffer, and
 * Return or Stop runs CompleteFrame, which sizes the frame, builds the prologue in a second buffer
 * and appends both to the function. Handlers share a write-through register cache: a store goes to
 * memory at once, so evicting a register costs no code, and labels and calls drop what can no
 * longer be trusted. Frame displacements, forward branches and imports are emitted unfinished and
 * recorded by offset, so each record must be made right before the word it describes.
 * Displacements are completed in CompleteFrame, branches when their label is placed.
 */
#include "codegen/CGPPC.h"

#include <initializer_list>
#include <new>
#include <string.h>

#include "compiler/model/Intrinsics.h"
#include "runtime/HandlerSites.h"

namespace {

// The bits of cr0 as rlwinm shifts them into bit 31: LT 1, GT 2, EQ 3; and as bc's BI.
constexpr int kShiftLT = 1, kShiftGT = 2, kShiftEQ = 3;
// As BI the bits count from 0, so each rotate count above is one more than its bit: rotating left
// by 3 takes bit 2 (EQ) to position 31.
constexpr int kBitLT = 0, kBitEQ = 2;
constexpr int kBranchIfSet = 12, kBranchIfClear = 4;
// A conditional branch has a signed 16-bit displacement; ConditionalBranch uses a two-instruction
// form for a placed label further back than this.
constexpr int kMinShortBranch = -32768;
// A waiting branch word holds its forward distance in 16 bits (up to 32764 bytes); past this
// distance from the end of the body it gets a repeater, with a margin for the line being compiled.
constexpr int kLongBranchLimit = 0x6FFF;
// A waiting branch just inside the limit at one scan can be 28671 + 2047 = 30718 bytes away before
// the next scan is due, which leaves 2046 of the 32764 bytes for the line in progress and the
// repeaters.
constexpr int kLongBranchCheckStep = 2047;
// CompleteFrame saves the integer registers from here up that the function uses, so constants held
// in them are taken to survive a call.
constexpr int kFirstPreservedInt = 13;
constexpr int kFirstSavedFloat = 5;
constexpr int kIntegerArgumentRegisters = 8;  // r3 to r10
constexpr int kFloatArgumentRegisters = 13;   // f1 to f13
// Load, store and addi displacements are signed 16-bit fields, so this is the furthest a frame
// slot may lie from r1.
constexpr int kMaxDisplacement = 32767;
// This slot is in the function's own frame. The CR and LR slots below are addressed before stwu
// and after the closing addi, when r1 is the caller's, so they lie in the caller's linkage area.
constexpr int kR2SaveOffset = 20;
constexpr int kCRSaveOffset = 4;
constexpr int kLRSaveOffset = 8;

enum PeekKind { kWord, kByte, kSingle, kDouble };
enum FloatOpKind { kFAdd, kFSub, kFMul, kFDiv };
enum LockKind { kLock, kUnlock, kSwapLocks };

bool IsFloat(TacAddr const* a) { return a->type.IsFloat(); }
bool IsDouble(TacAddr const* a) { return a->type.GetMainType() == DoubleType; }
// Identity, not value, marks an absent operand: a constant 0 is a different operand.
bool IsNil(TacAddr const* a) { return a == nilTacAddr; }
int32_t IntValue(TacAddr const* a) { return a->GetValue().GetSInt32(); }

// Main types held in a word: Integer, the reference-counted kinds and the external types.
bool IsWordType(SimpleDataType t) {
  // The range test depends on the declaration order of the type enumeration: a type inserted
  // between StringType and ShortType is treated as a word from then on.
  return t == IntegerType || t == SecondIntegerType || (t >= StringType && t <= ShortType);
}

uint32_t SingleBits(TacAddr const* a) {
  float f = a->GetValue().GetSingle();
  uint32_t u;
  memcpy(&u, &f, 4);
  return u;
}

uint64_t DoubleBits(TacAddr const* a) {
  double d = a->GetValue().GetDouble();
  uint64_t u;
  memcpy(&u, &d, 8);
  return u;
}

// Rounds up to a multiple of 16: 82 gives 96, and 96 stays 96.
int Align16(int n) { return (n + 15) & ~15; }

}  // namespace

void PrologBufWriter::ppc_BufferFullError() { mOwner->ppc_BufferFullError(); }

// The prologue buffer is allocated once and reused by each function. CompleteFrame tests the
// pointer and reports an error when there is none.
CGPPC::CGPPC()
    : PPCOpBufWriter(kPPCBodyBufferSize),
      mProlog(NewNoted<PrologBufWriter>(this)),
      mClock(0),
      mOutParamOffset(0),
      mOutParamArea(0),
      mOutFloatCount(0),
      mMadeCall(false),
      mUsedCR(false),
      mHasReturnValue(false),
      mReturnIsFloat(false),
      mBaseObject(nilTacAddr),
      mBaseOffset(0),
      mInParamBytes(0),
      mInFloatCount(0),
      mLastLongCheck(0),
      mPlacedIndex(nullptr) {}

CGPPC::~CGPPC() {
  delete mProlog;
  delete mPlacedIndex;
}

// The options take effect even when the copy of the names fails; the result tells only about the
// copy.
bool CGPPC::Configure(CGPPCOptions options, SimpleVector<string> const& intrinsicLinkNames) {
  mOptions = options;
  return mIntrinsicLinkNames.CopyFrom(intrinsicLinkNames);
}

void CGPPC::ppc_BufferFullError() { Error(kErrCodeBufferFull); }

string CGPPC::IntrinsicLinkName(long n) const {
  // An index outside the list gives an empty link name instead of reading past the end.
  if (n < 0 || (unsigned long)n >= mIntrinsicLinkNames.size()) return string();
  return mIntrinsicLinkNames[n];
}

// ---- functions

void CGPPC::BeginFunction(string name) {
  // Offsets, labels and register contents mean nothing across functions, so all of them start over
  // here. The parameter count comes last and reads ahead from the line that opens the function.
  NewFunction(name, true);
  Reset();
  mPlacedLabels.deleteAll();
  delete mPlacedIndex;
  mPlacedIndex = NewNoted<IntMap<int>>();
  mWaitingBranches.deleteAll();
  mLocalReferences.deleteAll();
  mLocalSymbols = Ref<SymbolTable>();
  mOutParamOffset = mOutParamArea = mOutFloatCount = 0;
  mMadeCall = mUsedCR = mHasReturnValue = mReturnIsFloat = false;
  mBaseObject = nilTacAddr;
  mBaseOffset = 0;
  mLastLongCheck = 0;
  ResetRegisters();
  CountIncomingParameters();
}

// GetParam lines come last parameter first, so each must know in advance where the parameters
// end: the bytes and floats of the whole list, from the opening line to the function's end.
void CGPPC::CountIncomingParameters() {
  mInParamBytes = mInFloatCount = 0;
  if (!mIterator) return;
  // The look-ahead walks a copy, so the compile's own position does not move.
  TacBlockIterator ahead = *mIterator;
  while (ahead.Next()) {
    TacLine const* line = ahead.Value();
    if (line->opcode == Return || line->opcode == Stop) break;
    if (line->opcode != GetParam) continue;
    if (IsFloat(line->c)) {
      mInParamBytes += line->c->type.StorageSize();
      ++mInFloatCount;
    } else {
      mInParamBytes += 4;
    }
  }
}

// A branch still waiting here jumps to a label that was never placed, and its displacement was
// never filled in, so it is reported as an error.
void CGPPC::EndFunction() {
  FinishFunction();
  mLocalSymbols = Ref<SymbolTable>();
  if (mWaitingBranches.size() > 0) Error(kErrUnplacedLabel);
}

void CGPPC::CompileLineBefore(TacLine const& line) {
  // Length() is the offset within the body; the prologue's length is not known until
  // CompleteFrame.
  if (mLineIndex && mFunction) mLineIndex->AddEntry(Length(), line.line);
}

// The scan runs between lines, so a repeater cannot land inside a sequence with fixed branch
// distances, such as the one Division emits.
void CGPPC::CompileLineAfter(TacLine const&) {
  if (Length() > kLongBranchLimit && Length() - mLastLongCheck > kLongBranchCheckStep) {
    mLastLongCheck = Length();
    CheckForLongJumps();
  }
}

// ---- registers

void CGPPC::Touch(RegisterState* entry, TacAddr const* a) {
  entry->Record(a);
  entry->clock = HitClock();
}

// For a register about to take a new value: its old operands are forgotten, and it is marked used
// so that CompleteFrame saves it if it is one of the preserved ones.
void CGPPC::Touch(RegisterState* entry) {
  entry->Clear();
  entry->used = true;
}

void CGPPC::ResetRegisters() {
  for (int r = 0; r < 32; ++r) {
    for (RegisterState* e : {&mIntRegisters[r], &mFloatRegisters[r]}) {
      e->Clear();
      e->used = false;
      e->clock = 0;
    }
  }
  mClock = 0;
}

// After a call (true), r13 to r31 still have their contents, but the callee may have changed
// variables in memory, so only constants are kept there. With false, nothing is kept. Float
// registers lose everything either way.
void CGPPC::InvalidateRegisters(bool keepPreservedConstants) {
  for (int r = 0; r < 32; ++r) {
    RegisterState& e = mIntRegisters[r];
    if (keepPreservedConstants && r >= kFirstPreservedInt) {
      // The walk goes downward because clearing an operand shortens the list.
      for (int i = e.Count(); i-- > 0;)
        if (!e.Item(i)->IsConstant()) e.Clear(e.Item(i));
    } else {
      e.Clear();
    }
    mFloatRegisters[r].Clear();
  }
}

// Takes the highest free register, else the one with the oldest clock. r0 and f0 stay out as
// scratch, r1 is the stack pointer and r2 the data base. The result is not claimed yet: a second
// call for the same bank would return the same register, so handlers load their operands first,
// allocate the destination next and claim it through StoreTacAddr. Operands just loaded have the
// newest clocks and are not the ones evicted.
int CGPPC::AllocateRegister(bool isFloat) {
  const int low = isFloat ? 1 : 3;
  int chosen = -1;
  for (int r = 31; r >= low && chosen < 0; --r)
    if (!Entry(r, isFloat)->Valid()) chosen = r;
  if (chosen < 0) {
    chosen = 31;
    for (int r = 31; r >= low; --r)
      if (Entry(r, isFloat)->clock < Entry(chosen, isFloat)->clock) chosen = r;
  }
  Entry(chosen, isFloat)->Clear();
  return chosen;
}

// Returns 0 when no register has the operand, which is unambiguous because r0 and f0 are not
// searched. A hit renews the clock, protecting the register from the next eviction.
int CGPPC::LocateLoadedAddr(TacAddr const* a) {
  const bool f = IsFloat(a);
  for (int r = 31; r >= (f ? 1 : 3); --r) {
    RegisterState* e = Entry(r, f);
    if (e->Contains(a)) {
      e->clock = HitClock();
      return r;
    }
  }
  return 0;
}

int CGPPC::LoadTacAddr(TacAddr const* a) {
  int r = LocateLoadedAddr(a);
  if (r) return r;
  r = AllocateRegister(IsFloat(a));
  LoadTacAddr(a, r);
  return r;
}

// The range is symmetric so that a constant can also be negated for subi, which adds the negative:
// -32768 would need 32768, which does not fit in 16 signed bits. Strings and floats do not
// qualify, whatever their value.
bool CGPPC::ConstImmed(TacAddr const* a) {
  if (!a->IsConstant() || IsFloat(a) || a->type.GetMainType() == StringType) return false;
  int32_t v = IntValue(a);
  return v >= -32767 && v <= 32767;
}

// The import is recorded at the current end of the body, so the instruction whose displacement it
// completes must be the next one emitted.
void CGPPC::LoadGlobal(TacAddr const* a) {
  MarkImport(Import::kImportPPCGlobal, a->LinkName(), 0);
  if (mModule) mModule->NoteGlobal(a->LinkName(), unsigned(a->type.StorageSize()));
}

// Gives the base register and displacement of an operand in memory. For a global or a local it
// also records the next instruction for later completion, so callers emit the access straight
// after it with nothing in between.
void CGPPC::Address(TacAddr const* a, int& base, int& disp) {
  switch (a->GetStorageClass()) {
    case StaticStorage:
      base = 2;
      disp = 0;
      LoadGlobal(a);
      break;
    case LocalStorage:
      base = 1;
      // The outgoing parameter area and the return slot lie between the linkage area and the
      // locals, and their sizes are known only at the function's end. The displacement leaves them
      // out, and CompleteFrame adds them.
      disp = int(a->StorageOffset()) + kPPCLinkageAreaSize;
      MarkLocalDataReference();
      break;
    default:
      // Object fields are reached through the current base object, which may itself have to be
      // loaded. Its own storage must not be relative to a base object, or this would call itself
      // without end.
      base = LoadTacAddr(mBaseObject);
      disp = mBaseOffset + int(a->StorageOffset());
      break;
  }
}

// Float constants are built in r0 and passed through the scratch words below r1, because a float
// register cannot be loaded from an integer one directly. r0 is free for this as the cache does
// not hand it out.
void CGPPC::LoadConstant(TacAddr const* a, int reg) {
  switch (a->type.GetMainType()) {
    case SingleType: {
      uint32_t u = SingleBits(a);
      ppc_lis(0, int(u >> 16));
      // ori is skipped when the low half is zero: 1.0 is 0x3F800000, so lis alone builds it.
      if (u & 0xFFFF) ppc_ori(0, 0, int(u & 0xFFFF));
      ppc_stw(0, 1, -4);
      ppc_lfs(reg, 1, -4);
      return;
    }
    case DoubleType: {
      uint64_t u = DoubleBits(a);
      // Big-endian order: the high word goes to -8 and the low word to -4.
      uint32_t words[2] = {uint32_t(u >> 32), uint32_t(u)};
      for (int i = 0; i < 2; ++i) {
        ppc_lis(0, int(words[i] >> 16));
        if (words[i] & 0xFFFF) ppc_ori(0, 0, int(words[i] & 0xFFFF));
        ppc_stw(0, 1, -8 + 4 * i);
      }
      ppc_lfd(reg, 1, -8);
      return;
    }
    case StringType: {
      const string& text = a->GetValue().text;
      if (text.Length() == 0) {
        ppc_xor(reg, reg, reg);  // the empty string is nil
      } else if (!mOptions.farStrings) {
        // The import must directly precede its instruction. Here a single 16-bit displacement from
        // r2 reaches the literal's slot; the far form below needs a high and a low half, hence two
        // imports, each before its own instruction.
        MarkImport(Import::kImportPPCStringLo, text, 0);
        ppc_lwz(reg, 2, 0);
      } else {
        MarkImport(Import::kImportPPCStringHi, text, 0);
        ppc_lis(0, 0);
        MarkImport(Import::kImportPPCStringLo, text, 0);
        ppc_ori(0, 0, 0);
        if (mOptions.linkage == kPPCLinkageTOC)
          ppc_lwzx(reg, 2, 0);  // the literal's slot holds the pointer
        else
          ppc_add(reg, 2, 0);  // the pair holds the pointer's distance from the data base
      }
      return;
    }
    default: {
      // Every other constant is a word (Boolean, Integer, Color, nil): leaving the register
      // unloaded would let the cache claim a value it does not hold.
      int32_t v = IntValue(a);
      if (ConstImmed(a)) {
        ppc_li(reg, v);
      } else {
        // ori does not extend the sign of its operand, so the high half needs no correction:
        // 100000 is 0x186A0, built as lis 1, then ori 0x86A0.
        ppc_lis(reg, v >> 16);
        ppc_ori(reg, reg, v & 0xFFFF);
      }
      return;
    }
  }
}

// Puts the operand into one particular register, as argument passing requires. Whatever that
// register held is dropped without a store, since memory already has it. When another register has
// the value it is copied, and both then count as holding it.
void CGPPC::LoadTacAddr(TacAddr const* a, int reg) {
  const bool f = IsFloat(a);
  int other = LocateLoadedAddr(a);
  if (other == reg) return;
  if (other) {
    if (f) ppc_fmr(reg, other);
    else ppc_mr(reg, other);
  } else if (a->IsConstant()) {
    LoadConstant(a, reg);
  } else {
    SimpleDataType t = a->type.GetMainType();
    int base, disp;
    Address(a, base, disp);
    if (t == BooleanType) ppc_lbz(reg, base, disp);
    else if (t == SingleType) ppc_lfs(reg, base, disp);
    else if (t == DoubleType) ppc_lfd(reg, base, disp);
    else if (IsWordType(t)) ppc_lwz(reg, base, disp);
  }
  RegisterState* e = Entry(reg, f);
  // Address may have loaded the base object into this same register. The first Touch drops that
  // claim and any older one before the second records the operand that is there now.
  Touch(e);
  Touch(e, a);
}

void CGPPC::StoreTacAddr(int reg, TacAddr const* a) {
  const bool f = IsFloat(a);
  // Registers that held the operand's old value would now be stale, so they are forgotten first,
  // along with anything else they stood for.
  for (int r = 0; r < 32; ++r)
    if (Entry(r, f)->Contains(a)) Entry(r, f)->Clear();
  // The claim comes before Address, which may allocate a register for the base object: an
  // unclaimed reg could be handed out and overwritten before the store.
  Touch(Entry(reg, f), a);
  SimpleDataType t = a->type.GetMainType();
  int base, disp;
  Address(a, base, disp);
  if (t == BooleanType) ppc_stb(reg, base, disp);
  else if (t == SingleType) ppc_stfs(reg, base, disp);
  else if (t == DoubleType) ppc_stfd(reg, base, disp);
  else if (IsWordType(t)) ppc_stw(reg, base, disp);
}

// The callee may have run with another data base, so r2 is reloaded from the frame. The cache is
// dropped before the result is stored, or the result's own entry would be lost. The argument
// counters restart for the next call, while mOutParamArea keeps the largest size seen. A constant
// as the result operand means that no result is wanted.
void CGPPC::BackFromFunctionCall(TacAddr const* result) {
  ppc_lwz(2, 1, kR2SaveOffset);
  InvalidateRegisters(true);
  mOutParamOffset = 0;
  mOutFloatCount = 0;
  mMadeCall = true;
  if (!result->IsConstant()) StoreTacAddr(IsFloat(result) ? 1 : 3, result);
}

void CGPPC::CallByName(string name, string name2, TacAddr const* result) {
  MarkImport(Import::kImportPPCCall, name, name2, 0);
  ppc_bl(0);
  BackFromFunctionCall(result);
}

// ---- labels

int CGPPC::FindLabel(int label) {
  // Returns the distance to a label already placed. For any other label it returns 0 and records
  // the current offset as a waiting branch, so the caller must emit the branch as the very next
  // word.
  int placed;
  if (mPlacedIndex && mPlacedIndex->GetEntry(label, placed)) return placed - Length();
  if (!mWaitingBranches.push_back(LabelPosition(label, Length()))) MemoryRefused();
  return 0;
}

void CGPPC::PlaceLabel(int label) {
  // Control can reach a label from several places with different register contents, so no cached
  // value holds beyond it.
  InvalidateRegisters(false);
  const int here = Length();
  if (!mPlacedLabels.push_back(LabelPosition(label, here))) MemoryRefused();
  if (mPlacedIndex && !mPlacedIndex->AddEntry(label, here)) MemoryRefused();
  for (unsigned long i = 0; i < mWaitingBranches.size();) {
    LabelPosition w = mWaitingBranches[i];
    if (w.label != label) {
      ++i;
      continue;
    }
    // The waiting word has a zero distance field, so the distance can be ORed in; the mask leaves
    // the two lowest bits of the word alone. A branch at 100 to a label at 140 gets 40.
    Set32(unsigned(w.offset), int(Get32(unsigned(w.offset)) | (uint32_t(here - w.offset) & 0xFFFC)));
    // Deletion moves the next entry into position i, so i does not advance.
    mWaitingBranches.deleteIdx(i);
  }
}

void CGPPC::CheckForLongJumps() {
  for (unsigned long i = 0; i < mWaitingBranches.size(); ++i) {
    if (Length() - mWaitingBranches[i].offset > kLongBranchLimit) {
      GenerateLongJumpRepeater(int(i));
      // The increment wraps this to 0. The walk ends because the branch just handled now counts
      // from its repeater at the end of the body, well within the limit.
      i = (unsigned long)-1;  // the body grew: walk again from the first
    }
  }
}

// Points a waiting branch at a new unconditional branch here, which then waits for the label in
// its place. The repeater is itself limited to 16 bits when it is patched, so a very distant label
// is reached through a chain of them.
void CGPPC::GenerateLongJumpRepeater(int index) {
  ppc_b(8);  // straight-line code steps over the repeater
  const int repeater = Length();
  LabelPosition& w = mWaitingBranches[index];
  Set32(unsigned(w.offset), int(Get32(unsigned(w.offset)) | (uint32_t(repeater - w.offset) & 0xFFFC)));
  w.offset = repeater;
  ppc_b(0);
}

// ---- handlers

void CGPPC::tac_Noop(TacLine const&) { ppc_noop(); }

void CGPPC::tac_Debugout(TacLine const&) {}

// No register move is needed: afterwards the one register stands for both operands.
void CGPPC::tac_Store(TacLine const& line) {
  int r = LoadTacAddr(line.a);
  StoreTacAddr(r, line.c);
}

void CGPPC::tac_Varptr(TacLine const& line) {
  int base, disp;
  // Allocating a register emits nothing, so la is still the first word after Address and receives
  // the recorded displacement.
  Address(line.a, base, disp);
  int d = AllocateRegister(false);
  ppc_la(d, base, disp);
  StoreTacAddr(d, line.c);
}

// Reads from pointer a plus offset b into c. A small constant offset goes into the instruction;
// any other is added as an index register.
void CGPPC::Peek(TacLine const& line, int kind) {
  int p = LoadTacAddr(line.a);
  TacAddr const* b = line.b;
  const bool none = IsNil(b), imm = !none && ConstImmed(b);
  // In the indexed forms 0 as the first address register means the number zero, not r0, so an
  // absent offset reads from p itself.
  int i = (!none && !imm) ? LoadTacAddr(b) : 0;
  const bool f = kind == kSingle || kind == kDouble;
  int d = AllocateRegister(f);
  if (imm) {
    int k = IntValue(b);
    switch (kind) {
      case kWord: ppc_lwz(d, p, k); break;
      case kByte: ppc_lbz(d, p, k); break;
      case kSingle: ppc_lfs(d, p, k); break;
      case kDouble: ppc_lfd(d, p, k); break;
    }
  } else {
    switch (kind) {
      case kWord: ppc_lwzx(d, i, p); break;
      case kByte: ppc_lbzx(d, i, p); break;
      case kSingle: ppc_lfsx(d, i, p); break;
      case kDouble: ppc_lfdx(d, i, p); break;
    }
  }
  if (kind == kByte) {
    // any non-zero byte is True
    ppc_cmpwi(0, d, 0);
    // Brings the EQ bit down to the lowest position and inverts it: byte 5 gives EQ 0 and so 1,
    // byte 0 gives EQ 1 and so 0.
    ppc_mfcr(d);
    ppc_rlwinm(d, d, kShiftEQ, 31, 31);
    ppc_xori(d, d, 1);
    mUsedCR = true;
  }
  StoreTacAddr(d, line.c);
}

// Writes value a to pointer c plus offset b, choosing between displacement and index as Peek does.
void CGPPC::Poke(TacLine const& line, int kind) {
  int v = LoadTacAddr(line.a);
  int p = LoadTacAddr(line.c);
  TacAddr const* b = line.b;
  const bool none = IsNil(b), imm = !none && ConstImmed(b);
  if (imm) {
    int k = IntValue(b);
    switch (kind) {
      case kWord: ppc_stw(v, p, k); break;
      case kByte: ppc_stb(v, p, k); break;
      case kSingle: ppc_stfs(v, p, k); break;
      case kDouble: ppc_stfd(v, p, k); break;
    }
  } else {
    int i = none ? 0 : LoadTacAddr(b);
    switch (kind) {
      case kWord: ppc_stwx(v, i, p); break;
      case kByte: ppc_stbx(v, i, p); break;
      case kSingle: ppc_stfsx(v, i, p); break;
      case kDouble: ppc_stfdx(v, i, p); break;
    }
  }
  // The write may land on an object field or a global a register is thought to hold (a field of
  // self written through another reference): those are forgotten. Locals are reached by address
  // only through calls, which drop the cache anyway.
  for (int r = 0; r < 32; ++r) {
    for (RegisterState* e : {&mIntRegisters[r], &mFloatRegisters[r]}) {
      for (int k = e->Count(); k-- > 0;) {
        TacAddr const* a = e->Item(k);
        if (!a->IsConstant() && a->GetStorageClass() != LocalStorage) e->Clear(a);
      }
    }
  }
}

void CGPPC::tac_PeekI(TacLine const& line) { Peek(line, kWord); }
void CGPPC::tac_PeekB(TacLine const& line) { Peek(line, kByte); }
void CGPPC::tac_PeekF(TacLine const& line) { Peek(line, kSingle); }
void CGPPC::tac_PeekD(TacLine const& line) { Peek(line, kDouble); }
void CGPPC::tac_PeekS(TacLine const& line) { Peek(line, kWord); }
void CGPPC::tac_PeekO(TacLine const& line) { Peek(line, kWord); }
void CGPPC::tac_PokeI(TacLine const& line) { Poke(line, kWord); }
void CGPPC::tac_PokeB(TacLine const& line) { Poke(line, kByte); }
void CGPPC::tac_PokeF(TacLine const& line) { Poke(line, kSingle); }
void CGPPC::tac_PokeD(TacLine const& line) { Poke(line, kDouble); }
void CGPPC::tac_PokeS(TacLine const& line) { Poke(line, kWord); }
void CGPPC::tac_PokeO(TacLine const& line) { Poke(line, kWord); }

// Addition commutes, so a small constant on either side can be the immediate.
void CGPPC::tac_AddI(TacLine const& line) {
  int d;
  if (ConstImmed(line.b)) {
    int x = LoadTacAddr(line.a);
    d = AllocateRegister(false);
    ppc_addi(d, x, IntValue(line.b));
  } else if (ConstImmed(line.a)) {
    int y = LoadTacAddr(line.b);
    d = AllocateRegister(false);
    ppc_addi(d, y, IntValue(line.a));
  } else {
    int x = LoadTacAddr(line.a), y = LoadTacAddr(line.b);
    d = AllocateRegister(false);
    ppc_add(d, x, y);
  }
  StoreTacAddr(d, line.c);
}

void CGPPC::tac_SubI(TacLine const& line) {
  int d;
  if (ConstImmed(line.b)) {
    int x = LoadTacAddr(line.a);
    d = AllocateRegister(false);
    ppc_subi(d, x, IntValue(line.b));
  } else {
    int x = LoadTacAddr(line.a), y = LoadTacAddr(line.b);
    d = AllocateRegister(false);
    // subf subtracts its first source from its second, so y comes first to get x - y.
    ppc_subf(d, y, x);
  }
  StoreTacAddr(d, line.c);
}

void CGPPC::tac_MulI(TacLine const& line) {
  int d;
  if (ConstImmed(line.a)) {
    int y = LoadTacAddr(line.b);
    d = AllocateRegister(false);
    ppc_mulli(d, y, IntValue(line.a));
  } else if (ConstImmed(line.b)) {
    int x = LoadTacAddr(line.a);
    d = AllocateRegister(false);
    ppc_mulli(d, x, IntValue(line.b));
  } else {
    int x = LoadTacAddr(line.a), y = LoadTacAddr(line.b);
    d = AllocateRegister(false);
    ppc_mullw(d, x, y);
  }
  StoreTacAddr(d, line.c);
}

void CGPPC::FloatOp(TacLine const& line, int op) {
  int x = LoadTacAddr(line.a), y = LoadTacAddr(line.b);
  int d = AllocateRegister(true);
  switch (op) {
    case kFAdd: ppc_fadd(d, x, y); break;
    case kFSub: ppc_fsub(d, x, y); break;
    case kFMul: ppc_fmul(d, x, y); break;
    case kFDiv: ppc_fdiv(d, x, y); break;
  }
  StoreTacAddr(d, line.c);
}

void CGPPC::tac_AddD(TacLine const& line) { FloatOp(line, kFAdd); }
void CGPPC::tac_SubD(TacLine const& line) { FloatOp(line, kFSub); }
void CGPPC::tac_MulD(TacLine const& line) { FloatOp(line, kFMul); }
void CGPPC::tac_DivD(TacLine const& line) { FloatOp(line, kFDiv); }

// divw leaves x / 0 and -2147483648 / -1 undefined; the results are those of the IA-32 back end:
// x / 0 = 0 and x mod 0 = x; x / -1 = -x (wrapping) and x mod -1 = 0.
//
//   cmpwi rY,0; beq zero; cmpwi rY,-1; beq minus1; divw rD,rX,rY [mullw; subf]; b done
//   minus1: neg rD,rX | li rD,0; b done
//   zero:   li rD,0 | mr rD,rX
//   done:
void CGPPC::Division(TacLine const& line, bool remainder) {
  // The branch distances are counted in words. For a quotient, the first bc skips 7 words (28
  // bytes) to zero and the second 3 words (12 bytes) to minus1; a remainder adds two words to
  // each. An instruction added or removed here must be reflected in divideWords or in the fixed
  // distances. d is distinct from x and y, which are still needed after d is first written.
  int x = LoadTacAddr(line.a), y = LoadTacAddr(line.b);
  int d = AllocateRegister(false);
  const int divideWords = remainder ? 3 : 1;
  ppc_cmpwi(0, y, 0);
  ppc_bc(kBranchIfSet, kBitEQ, 4 * (6 + divideWords));
  ppc_cmpwi(0, y, -1);
  ppc_bc(kBranchIfSet, kBitEQ, 4 * (2 + divideWords));
  ppc_divw(d, x, y);
  if (remainder) {
    // For -7 mod 2: divw gives -3, mullw gives -6, and -7 - (-6) is -1.
    ppc_mullw(d, d, y);
    ppc_subf(d, d, x);  // x - (x / y) * y: the sign of the dividend
  }
  ppc_b(16);
  if (remainder) ppc_li(d, 0);
  else ppc_neg(d, x);
  ppc_b(8);
  if (remainder) ppc_mr(d, x);
  else ppc_li(d, 0);
  mUsedCR = true;
  StoreTacAddr(d, line.c);
}

void CGPPC::tac_DivI(TacLine const& line) { Division(line, false); }
void CGPPC::tac_ModI(TacLine const& line) { Division(line, true); }

void CGPPC::tac_PowD(TacLine const& line) {
  // If f1 held b, loading a there drops that entry, and b is then fetched from another register or
  // from memory, so the order of the two loads does no harm.
  LoadTacAddr(line.a, 1);
  LoadTacAddr(line.b, 2);
  CallByName(IntrinsicLinkName(kIntrinsic_RuntimePow), string(), line.c);
}

void CGPPC::tac_NegI(TacLine const& line) {
  int x = LoadTacAddr(line.a);
  int d = AllocateRegister(false);
  ppc_neg(d, x);
  StoreTacAddr(d, line.c);
}

void CGPPC::tac_NegD(TacLine const& line) {
  int x = LoadTacAddr(line.a);
  int d = AllocateRegister(true);
  ppc_fneg(d, x);
  StoreTacAddr(d, line.c);
}

// fcmpu gives an unordered pair (a NaN) none of LT, GT and EQ: EQD and LTD are false for it, NED
// and LED true.
void CGPPC::FloatCompare(TacLine const& line, int shift, bool invert) {
  int x = LoadTacAddr(line.a), y = LoadTacAddr(line.b);
  int d = AllocateRegister(false);
  ppc_fcmpu(0, x, y);
  ppc_mfcr(d);
  ppc_rlwinm(d, d, shift, 31, 31);
  if (invert) ppc_xori(d, d, 1);
  mUsedCR = true;
  StoreTacAddr(d, line.c);
}

// Equality may take a constant on either side; an order may not (the operands would swap).
void CGPPC::IntegerCompare(TacLine const& line, int shift, bool invert, bool swapConstant) {
  int d;
  if (ConstImmed(line.b)) {
    // The loads may emit code, but cmpwi and the mfcr below stay together, so cr0 still has this
    // comparison when it is read.
    int x = LoadTacAddr(line.a);
    d = AllocateRegister(false);
    ppc_cmpwi(0, x, IntValue(line.b));
  } else if (swapConstant && ConstImmed(line.a)) {
    int y = LoadTacAddr(line.b);
    d = AllocateRegister(false);
    ppc_cmpwi(0, y, IntValue(line.a));
  } else {
    int x = LoadTacAddr(line.a), y = LoadTacAddr(line.b);
    d = AllocateRegister(false);
    ppc_cmpw(0, x, y);
  }
  ppc_mfcr(d);
  // For 5 <= 5 GT is 0 and the inversion makes it 1; for 7 <= 5 GT is 1 and the result is 0.
  ppc_rlwinm(d, d, shift, 31, 31);
  if (invert) ppc_xori(d, d, 1);
  mUsedCR = true;
  StoreTacAddr(d, line.c);
}

void CGPPC::tac_EQD(TacLine const& line) { FloatCompare(line, kShiftEQ, false); }
void CGPPC::tac_NED(TacLine const& line) { FloatCompare(line, kShiftEQ, true); }
void CGPPC::tac_LTD(TacLine const& line) { FloatCompare(line, kShiftLT, false); }
void CGPPC::tac_LED(TacLine const& line) { FloatCompare(line, kShiftGT, true); }
void CGPPC::tac_EQI(TacLine const& line) { IntegerCompare(line, kShiftEQ, false, true); }
void CGPPC::tac_NEI(TacLine const& line) { IntegerCompare(line, kShiftEQ, true, true); }
void CGPPC::tac_LTI(TacLine const& line) { IntegerCompare(line, kShiftLT, false, false); }
void CGPPC::tac_LEI(TacLine const& line) { IntegerCompare(line, kShiftGT, true, false); }

// 2^52 + 2^31 has the high word 0x43300000 and the low word 0x80000000; the operand with its
// sign bit flipped as the low word under the same high word is 2^52 + 2^31 + x, exactly.
void CGPPC::tac_ItoD(TacLine const& line) {
  int x = LoadTacAddr(line.a);
  int d = AllocateRegister(true);
  ppc_xor(0, 0, 0);
  ppc_lis(0, 0x4330);
  ppc_stw(0, 1, -8);
  ppc_lis(0, int(0x8000));
  ppc_stw(0, 1, -4);
  // f0 takes the bias 2^52 + 2^31 before the low word is overwritten; the high word at -8 stays
  // for the second load. For x = -1 the low word becomes 0x7FFFFFFF, and subtracting the bias
  // leaves -1.
  ppc_lfd(0, 1, -8);
  ppc_xoris(0, x, int(0x8000));
  ppc_stw(0, 1, -4);
  ppc_lfd(d, 1, -8);
  ppc_fsub(d, d, 0);
  StoreTacAddr(d, line.c);
}

void CGPPC::tac_DtoI(TacLine const& line) {
  int x = LoadTacAddr(line.a);
  int d = AllocateRegister(false);
  int t = AllocateRegister(true);
  // Truncates toward zero, so -2.7 gives -2. The integer is in the low half of the float register,
  // hence the store at -8 and the load at -4.
  ppc_fctiwz(t, x);
  ppc_stfd(t, 1, -8);
  ppc_lwz(d, 1, -4);
  // t holds a bit pattern, not an operand's value, so it ends with no operand but marked as used,
  // so that it is saved if preserved.
  Touch(&mFloatRegisters[t]);
  StoreTacAddr(d, line.c);
}

void CGPPC::tac_Label(TacLine const& line) {
  // A string label opens a new function; an integer label is a jump target within the current one.
  SimpleDataType t = line.a->type.GetMainType();
  if (t == StringType) BeginFunction(line.a->GetValue().text);
  else if (t == IntegerType) PlaceLabel(IntValue(line.a));
}

void CGPPC::tac_Jump(TacLine const& line) { ppc_b(FindLabel(IntValue(line.c))); }

// The comparison comes before FindLabel, which records the offset of the next word as the branch.
void CGPPC::ConditionalBranch(TacLine const& line, int bo, int bi) {
  if (ConstImmed(line.b)) {
    int x = LoadTacAddr(line.a);
    ppc_cmpwi(0, x, IntValue(line.b));
  } else {
    int x = LoadTacAddr(line.a), y = LoadTacAddr(line.b);
    ppc_cmpw(0, x, y);
  }
  mUsedCR = true;
  int d = FindLabel(IntValue(line.c));
  if (d >= kMinShortBranch) {
    ppc_bc(bo, bi, d);
  } else {
    // The label is too far back for bc, so the inverted condition steps over a plain branch with a
    // longer reach. That branch lies one word later: for d = -40000 it gets -40004. A label not
    // yet placed gives d = 0 and takes the short form.
    ppc_bc(bo == kBranchIfSet ? kBranchIfClear : kBranchIfSet, bi, 8);
    ppc_b(d - 4);
  }
}

void CGPPC::tac_IfEQI(TacLine const& line) { ConditionalBranch(line, kBranchIfSet, kBitEQ); }
void CGPPC::tac_IfNEI(TacLine const& line) { ConditionalBranch(line, kBranchIfClear, kBitEQ); }
void CGPPC::tac_IfLTI(TacLine const& line) { ConditionalBranch(line, kBranchIfSet, kBitLT); }

// A value that is not reference-counted needs no lock: calling the empty link name would reach
// the unbound-routine raiser at run time.
void CGPPC::LockCall(TacLine const& line, int kind) {
  long n;
  switch (line.a->type.GetMainType()) {
    case StringType:
      n = kind == kLock ? kIntrinsic_RuntimeLockString
          : kind == kUnlock ? kIntrinsic_RuntimeUnlockString : kIntrinsic_RuntimeLockUnlockStrings;
      break;
    case ObjectType:
      n = kind == kLock ? kIntrinsic_RuntimeLockObject
          : kind == kUnlock ? kIntrinsic_RuntimeUnlockObject : kIntrinsic_RuntimeLockUnlockObjects;
      break;
    case ArrayDataType:
      n = kind == kLock ? kIntrinsic_RuntimeLockArray
          : kind == kUnlock ? kIntrinsic_RuntimeUnlockArray : kIntrinsic_RuntimeLockUnlockArrays;
      break;
    default:
      return;
  }
  LoadTacAddr(line.a, 3);
  if (kind == kSwapLocks) LoadTacAddr(line.b, 4);
  // Variables are settled before the call, as on IA-32: a release can run a destructor that
  // raises, and a handler in this function then skips what follows the call.
  if (kind == kSwapLocks && !IsNil(line.c)) StoreTacAddr(3, line.c);
  // The zero is loaded while r3 is still recorded as holding a, so it is not put over the
  // argument. Storing it changes the variable in memory, and the call releases the old reference.
  if (kind == kUnlock) StoreTacAddr(LoadTacAddr(gTacZero), line.a);
  // When b and c are the same variable it has just received the new reference, and zeroing it
  // would lose that.
  if (kind == kSwapLocks && line.b != line.c) StoreTacAddr(LoadTacAddr(gTacZero), line.b);
  CallByName(IntrinsicLinkName(n), string(), nilTacAddr);
}

void CGPPC::tac_Lock(TacLine const& line) { LockCall(line, kLock); }
void CGPPC::tac_Unlock(TacLine const& line) { LockCall(line, kUnlock); }
void CGPPC::tac_SwapLocks(TacLine const& line) { LockCall(line, kSwapLocks); }

// Integers take r3-r10 by their word in the parameter area, floats f1-f13 in order; the rest go
// to the area at 24 + offset. A Single past f13 takes one word, as the callee reads it.
void CGPPC::tac_PutParam(TacLine const& line) {
  // A float also uses up words of the parameter area, so integers after it skip registers. For
  // Integer, Double, Integer the offsets are 0, 4 and 12, giving r3, f1 and r6.
  TacAddr const* a = line.a;
  if (!IsFloat(a)) {
    int w = mOutParamOffset / 4;
    if (w < kIntegerArgumentRegisters) {
      LoadTacAddr(a, 3 + w);
    } else {
      int x = LoadTacAddr(a);
      ppc_stw(x, 1, mOutParamOffset + kPPCLinkageAreaSize);
    }
    mOutParamOffset += 4;
  } else {
    int n = mOutFloatCount;
    if (n < kFloatArgumentRegisters) {
      LoadTacAddr(a, n + 1);
    } else {
      int x = LoadTacAddr(a);
      if (IsDouble(a)) ppc_stfd(x, 1, mOutParamOffset + kPPCLinkageAreaSize);
      else ppc_stfs(x, 1, mOutParamOffset + kPPCLinkageAreaSize);
    }
    mOutFloatCount = n + 1;
    mOutParamOffset += a->type.StorageSize();
  }
  // The largest area any call needs sets the size of the frame's parameter area.
  if (mOutParamOffset > mOutParamArea) mOutParamArea = mOutParamOffset;
}

// Undoes the numbering of tac_PutParam from the last parameter back. For Integer, Double, Integer
// the count starts at 16 bytes and 1 float: 12 gives r6, then 4 and float 0 give f1, then 0 gives
// r3. The values go straight to memory without being entered in the cache.
void CGPPC::tac_GetParam(TacLine const& line) {
  TacAddr const* c = line.c;
  const SimpleDataType t = c->type.GetMainType();
  int base, disp;
  if (!IsFloat(c)) {
    mInParamBytes -= 4;
    int w = mInParamBytes / 4;
    int from = 3 + w;
    if (w >= kIntegerArgumentRegisters) {
      ppc_lwzx(12, 0, 1);  // the back chain: the caller's r1
      ppc_lwz(0, 12, mInParamBytes + kPPCLinkageAreaSize);
      // r0 carries a parameter that came on the stack, as f0 does for floats below. Address comes
      // after these loads because its record must apply to the store.
      from = 0;
    }
    Address(c, base, disp);
    if (t == BooleanType) ppc_stb(from, base, disp);
    else ppc_stw(from, base, disp);
  } else {
    mInParamBytes -= c->type.StorageSize();
    int n = --mInFloatCount;
    int from = n + 1;
    if (n >= kFloatArgumentRegisters) {
      ppc_lwzx(12, 0, 1);
      if (t == DoubleType) ppc_lfd(0, 12, mInParamBytes + kPPCLinkageAreaSize);
      else ppc_lfs(0, 12, mInParamBytes + kPPCLinkageAreaSize);
      from = 0;
    }
    Address(c, base, disp);
    if (t == DoubleType) ppc_stfd(from, base, disp);
    else ppc_stfs(from, base, disp);
  }
}

void CGPPC::tac_Intrinsic(TacLine const& line) {
  long n = IntValue(line.a);
  CallByName(IntrinsicLinkName(n), string(), line.c);
  // Raising the area after the call has been emitted is enough, since the frame is sized only at
  // the function's end.
  if (n == kIntrinsic_RuntimeCreateArray && mOutParamArea < kPPCVarargsParameterArea)
    mOutParamArea = kPPCVarargsParameterArea;
}

void CGPPC::tac_Call(TacLine const& line) {
  CallByName(line.a->GetValue().text, line.b->GetValue().text, line.c);
}

void CGPPC::tac_CallPtr(TacLine const& line) {
  // r12 is outside r3 to r10, so the target does not displace an integer argument already in
  // place.
  LoadTacAddr(line.a, 12);
  if (mOptions.linkage == kPPCLinkageTOC) {
    // r12 holds a descriptor {entry, data base}; the glue switches r2 and jumps
    MarkImport(Import::kImportPPCCall, string(kPtrGlueName), 0);
    ppc_bl(0);
  } else {
    ppc_mtctr(12);
    ppc_bctrl();
  }
  BackFromFunctionCall(line.c);
}

void CGPPC::tac_CallPtrVarargs(TacLine const& line) {
  tac_CallPtr(line);
  if (mOutParamArea < kPPCVarargsParameterArea) mOutParamArea = kPPCVarargsParameterArea;
}

void CGPPC::tac_FuncPtr(TacLine const& line) {
  const string& name = line.a->GetValue().text;
  const string& name2 = line.b->GetValue().text;
  int d = AllocateRegister(false);
  // The near form is one addition to r2 with a 16-bit distance. The far form builds 32 bits from
  // two halves, and with TOC linkage adds r2 to them; without it the pair alone is the pointer.
  if (mOptions.linkage == kPPCLinkageTOC && !mOptions.farFunctionPointers) {
    MarkImport(Import::kImportPPCFunctionPointerLo, name, name2, 0);
    ppc_la(d, 2, 0);
  } else {
    MarkImport(Import::kImportPPCFunctionPointerHi, name, name2, 0);
    ppc_lis(d, 0);
    MarkImport(Import::kImportPPCFunctionPointerLo, name, name2, 0);
    ppc_ori(d, d, 0);
    if (mOptions.linkage == kPPCLinkageTOC) {
      MarkImport(Import::kImportPPCFunctionPointerAdd, name, name2, 0);
      ppc_add(d, 2, d);
    }
  }
  StoreTacAddr(d, line.c);
}

void CGPPC::tac_Symbols(TacLine const& line) {
  long n = IntValue(line.a);
  // This table's total storage becomes the size of the locals in CompleteFrame. An index out of
  // range leaves the current table in place.
  if (mTables && n >= 0 && (unsigned long)n < mTables->GetTableCount()) mLocalSymbols = mTables->GetTable(n);
}

void CGPPC::tac_Baseref(TacLine const& line) {
  // Applies to the object fields of all following lines until the next Baseref or function. A
  // second operand that is not constant leaves the offset as it was.
  mBaseObject = line.a;
  if (line.b->IsConstant()) mBaseOffset = IntValue(line.b);
}

// The value waits in the frame, and the epilogue loads it into r3 or f1. A Single is stored as a
// Double too, because float registers hold both in double form. With P = 32 an Integer ends at 20
// + 32 + 4 = 56, which is 24 + P.
void CGPPC::tac_PutRetval(TacLine const& line) {
  int x = LoadTacAddr(line.a);
  mHasReturnValue = true;
  mReturnIsFloat = IsFloat(line.a);
  // completed with P + R: both land on the slot at 24 + P
  MarkLocalDataReference();
  if (mReturnIsFloat) ppc_stfd(x, 1, 16);
  else ppc_stw(x, 1, 20);
}

void CGPPC::tac_Return(TacLine const&) { CompleteFrame(); }
void CGPPC::tac_Stop(TacLine const&) { CompleteFrame(); }

// The 16 bytes a frame walk would find: the branch over them, the marker, the exception
// variable's frame displacement, and the resume point that reloads the data base.
void CGPPC::tac_HandleException(TacLine const& line) {
  if (IsNil(line.c)) ppc_b(16);
  else ppc_b(FindLabel(IntValue(line.c)));
  ppc_Write32(kHandlerBlockMarker);
  if (IsNil(line.a)) {
    ppc_Write32(0);
  } else {
    // The record covers the data word that follows: CompleteFrame adjusts its low half just as it
    // does an instruction's displacement.
    MarkLocalDataReference();
    ppc_Write32(line.a->StorageOffset() + kPPCLinkageAreaSize);
  }
  ppc_lwz(2, 1, kR2SaveOffset);
  // a handler is entered with every register undefined
  InvalidateRegisters(false);
}

void CGPPC::tac_BeginTry(TacLine const&) {
  // The marker is data in the instruction stream, so the branch steps over it.
  ppc_b(8);
  ppc_Write32(kTryBeginMarker);
}

void CGPPC::tac_EndTry(TacLine const&) {
  ppc_b(8);
  ppc_Write32(kTryEndMarker);
}

// ---- frame

void CGPPC::CompleteFrame() {
  // With no function to append to, or no prologue buffer, the body is dropped but the function is
  // still closed.
  if (!mFunction || !mProlog) {
    if (!mProlog) Error(kErrCodeBufferFull);
    EndFunction();
    return;
  }
  // stmw and lmw handle a run of registers up to r31, so the lowest used one sets the count: if
  // that is r29, n is 3 and the area is 12 bytes. The floats are counted the same way from f5.
  int n = 0, m = 0;
  for (int r = kFirstPreservedInt; r < 32 && n == 0; ++r)
    if (mIntRegisters[r].used) n = 32 - r;
  for (int r = kFirstSavedFloat; r < 32 && m == 0; ++r)
    if (mFloatRegisters[r].used) m = 32 - r;
  const int g = 4 * n, dsz = 8 * m;
  // the prologue's own bl replaces LR
  if (mOptions.linkage == kPPCLinkageSelfRelative) mMadeCall = true;

  const int p = mOutParamArea < kPPCMinParameterArea ? kPPCMinParameterArea : mOutParamArea;
  const int rsz = mHasReturnValue ? (mReturnIsFloat ? 8 : 4) : 0;
  const int l = mLocalSymbols ? int(mLocalSymbols->GetTotalStorage()) : 0;
  // From r1 upward: linkage area, outgoing parameters, return slot, locals, saved floats, saved
  // integers. With P = 32, R = 4, 10 bytes of locals, no floats and 3 integers the sum is 82,
  // rounded up to 96.
  const int f = Align16(kPPCLinkageAreaSize + p + rsz + l + dsz + g);

  for (unsigned long i = 0; i < mLocalReferences.size(); ++i) {
    unsigned off = unsigned(mLocalReferences[i]);
    // The low 16 bits hold the provisional displacement. Being big-endian, the word has that half
    // at off + 2, where the final value is written.
    int d = int(int16_t(Get32(off) & 0xFFFF)) + p + rsz;
    if (d < 1 || d > kMaxDisplacement) {
      Error(kErrFrameOutOfRange);
      break;
    }
    Set16(off + 2, d);
  }
  mLocalReferences.deleteAll();
  // stwu and addi carry the frame size in 16 signed bits
  if (f > kMaxDisplacement) Error(kErrFrameOutOfRange);

  PrologBufWriter& pro = *mProlog;
  pro.Reset();
  // The saves come before stwu, at negative offsets from the caller's r1; once the frame is made
  // they lie at its top, in the space counted by g and dsz. With g = 12 and two floats, f30 goes
  // to -28 and f31 to -20.
  if (n > 0) pro.ppc_stmw(32 - n, 1, -g);
  for (int k = m; k >= 1; --k) pro.ppc_stfd(32 - k, 1, -(8 * k + g));
  if (mMadeCall) {
    pro.ppc_mflr(0);
    pro.ppc_stw(0, 1, kLRSaveOffset);
  }
  if (mUsedCR) {
    pro.ppc_mfcr(0);
    pro.ppc_stw(0, 1, kCRSaveOffset);
  }
  // Also stores the caller's r1 at the new r1; tac_GetParam follows that word to reach parameters
  // passed on the stack.
  pro.ppc_stwu(1, 1, -f);
  int anchor = 0, hi = 0, lo = 0;
  if (mOptions.linkage == kPPCLinkageSelfRelative) {
    // r2 = the mflr word's address + the linker's distance from it to the data base
    pro.ppc_bl(4);
    // The bl branches to the next word just to get its address into LR, so the anchor must be the
    // word right after it.
    anchor = pro.Length();
    pro.ppc_mflr(2);
    hi = pro.Length();
    pro.ppc_lis(0, 0);
    lo = pro.Length();
    pro.ppc_ori(0, 0, 0);
    pro.ppc_add(2, 2, 0);
    // BackFromFunctionCall and the handler entry reload r2 from here. The store follows stwu so
    // that it goes to this frame.
    pro.ppc_stw(2, 1, kR2SaveOffset);
  }
  const int prologueLength = pro.Length();
  // The body's imports were recorded from the start of the body and now move behind the prologue.
  // The prologue's own imports are added afterwards, so they are not shifted; subtracting Length()
  // cancels the body length that MarkImport adds.
  AdjustImportListOffsets(prologueLength);
  if (mOptions.linkage == kPPCLinkageSelfRelative) {
    // MarkImport counts from the body's end; these fields lie in the prologue
    const string& name = mFunction->Name();
    MarkImport(Import::kImportPPCTocAnchor, name, anchor - Length());
    MarkImport(Import::kImportPPCTocOffsetHi, name, hi - Length());
    MarkImport(Import::kImportPPCTocOffsetLo, name, lo - Length());
  }
  MakeImportListPermanent(mFunction);
  // where a debugger finds the locals above r1
  if (mDebug &&
      !mDebug->localAreaOffsets.offsets.AddEntry(mFunction->Name().GetUTF8String(), kPPCLinkageAreaSize + p + rsz))
    MemoryRefused();

  // The return value is read while r1 still points at this frame. After addi, the CR, LR and saved
  // registers are reached at the same offsets from the caller's r1 that the prologue used.
  if (mHasReturnValue) {
    if (mReturnIsFloat) ppc_lfd(1, 1, kPPCLinkageAreaSize + p);
    else ppc_lwz(3, 1, kPPCLinkageAreaSize + p);
  }
  ppc_addi(1, 1, f);
  if (mUsedCR) {
    ppc_lwz(0, 1, kCRSaveOffset);
    ppc_mtcr(0);
  }
  if (mMadeCall) {
    ppc_lwz(0, 1, kLRSaveOffset);
    ppc_mtlr(0);
  }
  if (n > 0) ppc_lmw(32 - n, 1, -g);
  for (int k = m; k >= 1; --k) ppc_lfd(32 - k, 1, -(8 * k + g));
  ppc_blr();

  if (mOptions.tracebackTables) GenerateTracebackTable(prologueLength, n, m);

  mFunction->Append(reinterpret_cast<char const*>(pro.Buffer()), static_cast<unsigned long>(prologueLength));
  mFunction->Append(reinterpret_cast<char const*>(Buffer()), static_cast<unsigned long>(Length()));
  // The comparison catches an append that did not take all the bytes.
  if (int(mFunction->Length()) != prologueLength + Length()) Error(kErrCodeBufferFull);
  EndFunction();
}

void CGPPC::GenerateTracebackTable(int prologueLength, int savedIntegerRegisters, int savedFloatRegisters) {
  const int m = savedFloatRegisters;
  // Taken before anything is written, so it equals the length of prologue and code up to the
  // table. The table follows blr and is not executed.
  const int tableOffset = prologueLength + Length();
  ppc_Write32(0);
  ppc_Write8(0);  // version
  ppc_Write8(0);  // language
  ppc_Write8(uint8_t(0x20 | (m > 0 ? 0x02 : 0)));
  // The low bits repeat what the prologue did: CR saved, LR saved. The next two bytes carry the
  // counts of saved float and integer registers.
  ppc_Write8(uint8_t(0x40 | (mUsedCR ? 0x02 : 0) | (mMadeCall ? 0x01 : 0)));
  ppc_Write8(uint8_t(m | (mMadeCall ? 0x80 : 0)));
  ppc_Write8(uint8_t(savedIntegerRegisters));
  ppc_Write8(0);
  ppc_Write8(0);
  ppc_Write32(uint32_t(tableOffset));
  const string& name = mFunction->Name();
  const int k = int(name.Length());
  // The name's length is two bytes, high byte first: 300 gives 1 and 44. The name is followed by a
  // zero byte, then by more until the length is a multiple of 4.
  ppc_Write8(uint8_t(k >> 8));
  ppc_Write8(uint8_t(k));
  for (int i = 0; i < k; ++i) ppc_Write8(uint8_t(name.CString()[i]));
  ppc_Write8(0);
  while (Length() % 4) ppc_Write8(0);
}
