#include "codegen/CGIA32.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "compiler/model/Intrinsics.h"
// The handler block and Try marker layout is the runtime's: its handler search reads what this
// back end writes.
#include "runtime/RuntimeExceptionFoundation.h"

using namespace ia32;

namespace {

// Register sets: bit n for register n. ESP and EBP are never allocated.
constexpr int kGeneralMask = 0xCF;  // EAX, ECX, EDX, EBX, ESI, EDI
constexpr int kByteMask = 0x0F;     // EAX..EBX, the registers with 8-bit forms
constexpr int kEAXMask = 0x01;

constexpr int kFirstArgumentOffset = 8;  // above the caller's EBP and the return address

// x87 status word bits after fcompp: C3 0x4000, C2 0x0400, C0 0x0100.
constexpr int kEqualMask = 0x4400;  // C3 and C2: equal and ordered gives C3 alone
constexpr int kEqualValue = 0x4000;
constexpr int kLessMask = 0x0500;   // C2 and C0: ST0 < ST1 and ordered gives C0 alone
constexpr int kLessValue = 0x0100;

constexpr int kRoundTowardZero = 0x0C00;  // rounding-control bits of the x87 control word

// The handler block's variable offset is a signed 16-bit field.
constexpr int kMinHandlerVariableOffset = -32768;
// The jump that opens every handler site.
constexpr int kJumpRel32Size = 5;
// Where tac_HandleException writes the fields the runtime reads.
static_assert(kHandlerMarkerOffset == kJumpRel32Size, "marker right after the jump");
static_assert(kHandlerVariableOffset == kHandlerMarkerOffset + 4 + 2, "marker, reserved word, offset");
static_assert(kHandlerResumeOffset == kHandlerVariableOffset + 2, "resume point after the offset");
static_assert(kHandlerBlockSize == kHandlerResumeOffset + 6, "mov esp,[ebp + disp32] ends the block");

constexpr int kX87Registers = 8;

bool IsFloat(TacAddr const* a) { return a->type.IsFloat(); }
bool IsDouble(TacAddr const* a) { return a->type.GetMainType() == DoubleType; }
bool IsNil(TacAddr const* a) { return a == nilTacAddr; }
int LocalDisplacement(TacAddr const* a) {
  return -int(a->StorageOffset() + uint32_t(a->type.StorageSize()));
}
int32_t IntValue(TacAddr const* a) { return a->GetValue().GetSInt32(); }
// A constant that fits an instruction's immediate field: not a String (a literal the linker
// places) and not a Single or Double.
bool IsImmediate(TacAddr const* a) {
  return a->IsConstant() && a != nilTacAddr && a->type.GetMainType() != StringType && !IsFloat(a);
}
bool FitsInByte(int32_t v) { return v >= -128 && v <= 127; }
// The condition that holds for "b cc' a" exactly when cc holds for "a cc b".
int SwappedCondition(int cc) {
  switch (cc) {
    case kCondLess: return kCondGreater;
    case kCondLessOrEqual: return kCondGreaterOrEqual;
    case kCondGreater: return kCondLess;
    case kCondGreaterOrEqual: return kCondLessOrEqual;
    default: return cc;  // equal and not equal
  }
}

// The opcodes whose c operand is only written: every other operand position is a read.
bool WritesOnlyResult(TacOpcode op) {
  switch (op) {
    case Store: case Varptr:
    case PeekI: case PeekB: case PeekF: case PeekD: case PeekS: case PeekO:
    case AddI: case AddD: case SubI: case SubD: case MulI: case MulD: case DivI: case DivD:
    case ModI: case PowD: case NegI: case NegD:
    case EQD: case EQI: case NED: case NEI: case LTD: case LTI: case LED: case LEI:
    case ItoD: case DtoI:
    case Intrinsic: case Call: case CallPtr: case CallPtrVarargs: case FuncPtr: case GetParam:
      return true;
    default:
      return false;
  }
}

// The consumers that load each operand at most once, before any register is set aside for them
// (Division, for one, takes EAX whatever it holds), and so find a temporary in the register that
// was made most recently hit: with six registers, nothing they load before it can evict it.
bool LoadsOperandsFromCache(TacOpcode op) {
  switch (op) {
    case AddI: case SubI: case MulI:
    case EQI: case NEI: case LTI: case LEI:
    case IfEQI: case IfNEI: case IfLTI:
    case PutRetval:
      return true;
    default:
      return false;
  }
}

// The constant's bytes hold a Double low word first.
int32_t LittleEndianWord(const unsigned char* b) {
  return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

}  // namespace

// ---- temporary reads

bool TemporaryReads::Reset(unsigned long count) {
  delete[] mSlots;
  mSlots = nullptr;
  mMask = 0;
  unsigned long size = 16;
  while (size < 2 * count) size *= 2;
  mSlots = NewNotedArray<Slot>(size);
  if (!mSlots) return false;
  for (unsigned long i = 0; i < size; ++i) mSlots[i] = Slot{nullptr, 0, nullptr};
  mMask = unsigned(size - 1);
  return true;
}

// Linear probing from a mixed hash of the address (operands lie a few words apart, so the low bits
// alone would crowd); at most half the slots are taken, so a free slot ends every search.
TemporaryReads::Slot* TemporaryReads::Find(TacAddr const* a) const {
  if (!mSlots) return nullptr;
  uint32_t i = uint32_t(reinterpret_cast<uintptr_t>(a));
  i = (i ^ (i >> 16)) * 0x45D9F3Bu;
  i ^= i >> 16;
  for (;; ++i) {
    Slot* slot = &mSlots[i & mMask];
    if (slot->key == a || !slot->key) return slot;
  }
}

void TemporaryReads::AddTemporary(TacAddr const* t) {
  Slot* slot = Find(t);
  if (slot) slot->key = t;
}

void TemporaryReads::CountRead(TacAddr const* a) {
  Slot* slot = Find(a);
  if (slot && slot->key) ++slot->reads;
}

int TemporaryReads::Reads(TacAddr const* a) const {
  Slot* slot = Find(a);
  return slot && slot->key ? slot->reads : -1;
}

void TemporaryReads::SetDefinition(TacAddr const* t, TacLine const* line) {
  Slot* slot = Find(t);
  if (slot && slot->key) slot->definition = line;
}

TacLine const* TemporaryReads::Definition(TacAddr const* t) const {
  Slot* slot = Find(t);
  return slot && slot->key ? slot->definition : nullptr;
}

CGIA32::CGIA32()
    : mPlacedIndex(nullptr),
      mPendingHeads(nullptr),
      mOpenJumps(0),
      mBaseObject(nilTacAddr),
      mBaseOffset(0),
      mClock(0),
      mHasReturnValue(false),
      mReturnIsFloat(false) {}

CGIA32::~CGIA32() {
  delete mPlacedIndex;
  delete mPendingHeads;
}

bool CGIA32::Configure(CGIA32Options options, SimpleVector<string> const& intrinsicLinkNames) {
  mOptions = options;
  return mIntrinsicLinkNames.CopyFrom(intrinsicLinkNames);
}

// ---- byte sinks

// A block that cannot grow (memory exhausted) would lose bytes out of the middle of the code.
void CGIA32::CheckGrown(uint32_t before, uint32_t size) {
  if (mFunction->Length() != before + size && !mError) Error(kErrCodeBufferFull);
}

void CGIA32::ia32_Write8(char v) {
  if (!mFunction) return;
  uint32_t before = mFunction->Length();
  mFunction->Append8(uint8_t(v));
  CheckGrown(before, 1);
}

void CGIA32::ia32_Write16(int v) {
  if (!mFunction) return;
  uint32_t before = mFunction->Length();
  mFunction->Append16(uint32_t(v));
  CheckGrown(before, 2);
}

void CGIA32::ia32_Write32(int v) {
  if (!mFunction) return;
  uint32_t before = mFunction->Length();
  mFunction->Append32(uint32_t(v));
  CheckGrown(before, 4);
}

int CGIA32::CodeBufferLength() { return mFunction ? int(mFunction->Length()) : 0; }

// ---- functions

void CGIA32::ResetLabels() {
  mPendingJumps.deleteAll();
  mPendingNext.deleteAll();
  mOpenJumps = 0;
  delete mPlacedIndex;
  delete mPendingHeads;
  mPlacedIndex = NewNoted<IntMap<int>>();
  mPendingHeads = NewNoted<IntMap<int>>();
  if (!mPlacedIndex || !mPendingHeads) MemoryRefused();
}

void CGIA32::BeginFunction(string name) {
  NewFunction(name, false);
  ResetLabels();
  mIncomingParameters.deleteAll();
  mCallParameters.deleteAll();
  mFrameTable = Ref<SymbolTable>();
  mBaseObject = nilTacAddr;
  mBaseOffset = 0;
  mHasReturnValue = false;
  mReturnIsFloat = false;
  ResetRegisters();
}

void CGIA32::EndFunction() {
  FinishFunction();
  mFrameTable = Ref<SymbolTable>();
  // After a refusal a jump may have lost its label's record: that is no second error.
  if (mOpenJumps > 0 && !mError) Error(kErrUnplacedLabel);
}

void CGIA32::CompileLineBefore(TacLine const& line) {
  if (mLineIndex && mFunction && !mLineIndex->AddEntry(CodeBufferLength(), line.line)) MemoryRefused();
}

// ---- fusion with the next line

void CGIA32::PrepareBlock(TacBlock const* block) {
  mTemporaryReads.Reset(0);
  if (!mTables || !block) return;
  unsigned long count = 0;
  for (unsigned long n = 0; n < mTables->GetTableCount(); ++n) {
    Ref<SymbolTable> table = mTables->GetTable(n);
    for (uint32_t i = 0; table && i < table->CountEntries(); ++i)
      if (!table->GetEntry(i).UserVisible()) ++count;
  }
  // Without the counts no line would be fused with the next: different code, so a failure.
  if (!mTemporaryReads.Reset(count)) {
    MemoryRefused();
    return;
  }
  for (unsigned long n = 0; n < mTables->GetTableCount(); ++n) {
    Ref<SymbolTable> table = mTables->GetTable(n);
    for (uint32_t i = 0; table && i < table->CountEntries(); ++i) {
      SymbolID id = table->GetEntry(i);
      if (!id.UserVisible()) mTemporaryReads.AddTemporary(id.GetAddr());
    }
  }
  for (TacLine const* l = block->first; l; l = l->next) {
    mTemporaryReads.CountRead(l->a);
    mTemporaryReads.CountRead(l->b);
    if (!WritesOnlyResult(l->opcode)) mTemporaryReads.CountRead(l->c);
    // The frame walk writes a handler's variable behind the code's back and releases what it
    // held: every store into it, the prologue's clearing first, must stay, and none may be fused.
    if (l->opcode == HandleException) mTemporaryReads.CountRead(l->a);
  }
  // Of a temporary read once, the line right before the read, when that line writes it: no other
  // store into it is ever read.
  for (TacLine const* l = block->first; l; l = l->next) {
    TacLine const* n = l->next;
    TacAddr const* c = l->c;
    if (!n || !WritesOnlyResult(l->opcode) || mTemporaryReads.Reads(c) != 1) continue;
    if (n->a == c || n->b == c || (n->c == c && !WritesOnlyResult(n->opcode)))
      mTemporaryReads.SetDefinition(c, l);
  }
}

// A store into c on this line that no read of c can see.
bool CGIA32::StoreIsDead(TacLine const& line, TacAddr const* c) const {
  int reads = mTemporaryReads.Reads(c);
  if (reads == 0) return true;
  TacLine const* definition = mTemporaryReads.Definition(c);
  return reads == 1 && definition && definition != &line;
}

// A temporary read once in the whole compile: by the next line, which the caller has checked.
bool CGIA32::ReadOnlyByNextLine(TacAddr const* a) const { return mTemporaryReads.Reads(a) == 1; }

// Where a line's result goes: its c, or the variable of the next line when that line only copies c
// there, with the same type (a Single copied to a Double would skip a rounding), and nothing else
// reads c. The copy is then absorbed; call this once, where the result is stored.
TacAddr const* CGIA32::ResultTarget(TacLine const& line) {
  TacLine const* next = line.next;
  if (next && next->opcode == Store && next->a == line.c && !IsNil(line.c) &&
      next->c->type.GetMainType() == line.c->type.GetMainType() && ReadOnlyByNextLine(line.c)) {
    AbsorbNextLine(line);
    return next->c;
  }
  return line.c;
}

// Stores a line's Integer-sized result held in reg: into the variable of an absorbed copy, or
// nowhere when only the next line reads it and that line takes it from the register.
void CGIA32::StoreResult(int reg, TacLine const& line) {
  TacAddr const* c = ResultTarget(line);
  // A copy absorbed into this line is the store that writes its variable.
  if (StoreIsDead(c == line.c ? line : *line.next, c)) return;
  TacLine const* next = line.next;
  if (c == line.c && next && LoadsOperandsFromCache(next->opcode) &&
      (next->a == c || next->b == c) && ReadOnlyByNextLine(c)) {
    for (int r = 0; r < 8; ++r)
      if (mRegisters[r].Contains(c)) mRegisters[r].Clear(c);
    mRegisters[reg].Record(c);
    mRegisters[reg].clock = HitClock();
    return;
  }
  StoreTacAddr(reg, c);
}

// The next line when it is IfEQi or IfNEi of this comparison's result against 0 or 1 and nothing
// else reads the result: the comparison jumps itself, to the line's target when the comparison's
// outcome is whenTrue. The jump is then absorbed.
TacLine const* CGIA32::FusedJump(TacLine const& line, bool& whenTrue) {
  TacLine const* next = line.next;
  if (!next || (next->opcode != IfEQI && next->opcode != IfNEI) || next->a != line.c) return nullptr;
  if (!IsImmediate(next->b) || (IntValue(next->b) != 0 && IntValue(next->b) != 1)) return nullptr;
  if (!ReadOnlyByNextLine(line.c)) return nullptr;
  whenTrue = (next->opcode == IfNEI) == (IntValue(next->b) == 0);
  AbsorbNextLine(line);
  return next;
}

int CGIA32::StoredESPOffset() const {
  int total = mFrameTable ? int(mFrameTable->GetTotalStorage()) : 0;
  return total + 4;
}

// ---- registers

void CGIA32::Touch(int reg) {
  mRegisters[reg].Clear();
  mRegisters[reg].used = true;
}

void CGIA32::InvalidateRegisters() {
  for (int r = 0; r < 8; ++r) mRegisters[r].Clear();
}

void CGIA32::ResetRegisters() {
  for (int r = 0; r < 8; ++r) {
    mRegisters[r].Clear();
    mRegisters[r].used = false;
    mRegisters[r].clock = 0;
  }
}

int CGIA32::AllocateRegister(int mask) {
  int chosen = -1;
  for (int r = 0; r < 8 && chosen < 0; ++r)
    if (RegMatchesScheme(r, mask) && !mRegisters[r].Valid()) chosen = r;
  if (chosen < 0) {
    // Give up the least recently hit register; on equal clocks the lower number.
    for (int r = 0; r < 8; ++r)
      if (RegMatchesScheme(r, mask) && (chosen < 0 || mRegisters[r].clock < mRegisters[chosen].clock))
        chosen = r;
    if (chosen < 0) chosen = kEAX;  // an empty mask is a caller's fault; EAX is never saved
    mRegisters[chosen].Clear();
  }
  mRegisters[chosen].used = true;
  return chosen;
}

// ---- operands

// Base register and displacement of an object field; the base register lies outside excludeMask.
void CGIA32::ObjectAddress(TacAddr const* a, int excludeMask, int& base, int& disp) {
  base = LoadTacAddr(mBaseObject, kGeneralMask & ~excludeMask);
  disp = mBaseOffset + int(a->StorageOffset());
}

int CGIA32::LoadTacAddr(TacAddr const* a, int mask) {
  int elsewhere = -1;
  for (int r = 0; r < 8; ++r) {
    if (!mRegisters[r].Contains(a)) continue;
    if (RegMatchesScheme(r, mask)) {
      mRegisters[r].clock = HitClock();
      return r;
    }
    elsewhere = r;
  }
  if (a->type.GetMainType() == BooleanType) mask &= kByteMask;
  int r = AllocateRegister(mask);

  if (elsewhere >= 0) {
    ia32_mov(kModeRegister, r, elsewhere);
  } else if (a->IsConstant()) {
    if (a->type.GetMainType() == StringType) {
      // The empty string is nil; any other text is a literal the linker places.
      const string& text = a->GetValue().text;
      if (text.Length() > 0) MarkImport(Import::kImportStringLiteral, text, 1);
      ia32_mov_imm32(r, 0);
    } else if (IntValue(a) == 0) {
      ia32_xor(kModeRegister, r, r);
    } else {
      ia32_mov_imm32(r, IntValue(a));
    }
  } else {
    switch (a->GetStorageClass()) {
      case LocalStorage: {
        int d = LocalDisplacement(a);
        ia32_mov(ModDisp(d), r, kEBP, d);
        break;
      }
      case StaticStorage:
        LoadGlobal(a, 2);
        ia32_mov(kModeIndirect, r, kEBP, 0);  // mov r,[disp32]
        break;
      case ObjectStorage: {
        int m = SchemeExclude(r, mask);
        int base, disp;
        if (m) {
          base = LoadTacAddr(mBaseObject, m);
        } else {
          // r is the only register allowed: it carries the base, then the field
          base = LoadTacAddr(mBaseObject, mask);
          mRegisters[r].Clear();
        }
        disp = mBaseOffset + int(a->StorageOffset());
        ia32_mov(ModDisp(disp), r, base, disp);
        break;
      }
    }
  }
  mRegisters[r].Record(a);
  return r;
}

void CGIA32::StoreTacAddr(int reg, TacAddr const* a) {
  for (int r = 0; r < 8; ++r)
    if (mRegisters[r].Contains(a)) mRegisters[r].Clear();
  mRegisters[reg].Record(a);

  switch (a->GetStorageClass()) {
    case LocalStorage: {
      int d = LocalDisplacement(a);
      ia32_mov_backwards(ModDisp(d), reg, kEBP, d);
      break;
    }
    case StaticStorage: {
      int t = AllocateRegister(SchemeExclude(reg, kGeneralMask));
      LoadGlobal(a, 1);
      ia32_mov_imm32(t, 0);
      ia32_mov_backwards(kModeIndirect, reg, t);
      break;
    }
    case ObjectStorage: {
      int base, disp;
      ObjectAddress(a, 1 << reg, base, disp);
      if (a->type.GetMainType() == BooleanType) {
        // A Boolean field is one byte. Registers 4 to 7 have no low-byte form (6 is DH, 7 BH), so
        // a value in ESI or EDI is first moved to a register that has one.
        int v = reg;
        if (!RegMatchesScheme(reg, kByteMask)) {
          v = AllocateRegister(SchemeExclude(base, kByteMask));
          ia32_mov(kModeRegister, v, reg);
          mRegisters[v].Record(a);
        }
        ia32_mov8_backwards(ModDisp(disp), v, base, disp);
      } else {
        ia32_mov_backwards(ModDisp(disp), reg, base, disp);
      }
      break;
    }
  }
}

void CGIA32::PushTacAddr(TacAddr const* a) {
  for (int r = 0; r < 8; ++r) {
    if (mRegisters[r].Contains(a)) {
      mRegisters[r].clock = HitClock();
      ia32_push(r);
      return;
    }
  }
  if (a->IsConstant()) {
    if (a->type.GetMainType() == StringType) {
      const string& text = a->GetValue().text;
      if (text.Length() > 0) MarkImport(Import::kImportStringLiteral, text, 1);
      ia32_push_imm32(0);
    } else {
      ia32_push_imm32(IntValue(a));
    }
    return;
  }
  switch (a->GetStorageClass()) {
    case LocalStorage: {
      int d = LocalDisplacement(a);
      ia32_push(ModDisp(d), kEBP, d);
      break;
    }
    case StaticStorage:
      LoadGlobal(a, 2);
      ia32_push(kModeIndirect, kEBP, 0);  // push dword [disp32]
      break;
    case ObjectStorage: {
      int base, disp;
      ObjectAddress(a, 0, base, disp);
      ia32_push(ModDisp(disp), base, disp);
      break;
    }
  }
}

void CGIA32::PushFloatTacAddr(TacAddr const* a) {
  bool dbl = IsDouble(a);
  if (a->IsConstant()) {
    const IRValue& v = a->GetValue();
    double x = dbl ? v.GetDouble() : double(v.GetSingle());
    if (x == 0.0 && !std::signbit(x)) {
      ia32_fldz();
      return;
    }
    if (x == 1.0) {
      ia32_fld1();
      return;
    }
    // A Double that a normal Single (or zero) holds exactly loads from one pushed word: a quadword
    // read of two pushed words cannot be forwarded from the stores and stalls for many cycles.
    float f = std::fabs(x) <= FLT_MAX ? float(x) : 0.0f;
    if (dbl && double(f) == x && (f == 0.0f || std::isnormal(f))) {
      uint32_t bits;
      std::memcpy(&bits, &f, sizeof bits);
      ia32_push_imm32(int32_t(bits));
      ia32_fld32(kModeIndirect, kESP);
      ia32_add_imm32(kModeRegister, kESP, 4);
      return;
    }
    if (dbl) {
      // high word first, so the low word ends at [ESP]
      ia32_push_imm32(LittleEndianWord(v.bytes + 4));
      ia32_push_imm32(LittleEndianWord(v.bytes));
      ia32_fld64(kModeIndirect, kESP);
      ia32_add_imm32(kModeRegister, kESP, 8);
    } else {
      ia32_push_imm32(v.GetSInt32());  // the Single's bit pattern
      ia32_fld32(kModeIndirect, kESP);
      ia32_add_imm32(kModeRegister, kESP, 4);
    }
    return;
  }
  switch (a->GetStorageClass()) {
    case LocalStorage: {
      int d = LocalDisplacement(a);
      if (dbl) ia32_fld64(ModDisp(d), kEBP, d);
      else ia32_fld32(ModDisp(d), kEBP, d);
      break;
    }
    case StaticStorage: {
      LoadGlobal(a, 1);
      int t = AllocateRegister(kGeneralMask);
      ia32_mov_imm32(t, 0);
      if (dbl) ia32_fld64(kModeIndirect, t);
      else ia32_fld32(kModeIndirect, t);
      break;
    }
    case ObjectStorage: {
      int base, disp;
      ObjectAddress(a, 0, base, disp);
      if (dbl) ia32_fld64(ModDisp(disp), base, disp);
      else ia32_fld32(ModDisp(disp), base, disp);
      break;
    }
  }
}

void CGIA32::PopFloatTacAddr(TacAddr const* a) {
  bool dbl = IsDouble(a);
  switch (a->GetStorageClass()) {
    case LocalStorage: {
      int d = LocalDisplacement(a);
      if (dbl) ia32_fstp64(ModDisp(d), kEBP, d);
      else ia32_fstp32(ModDisp(d), kEBP, d);
      break;
    }
    case StaticStorage: {
      LoadGlobal(a, 1);
      int t = AllocateRegister(kGeneralMask);
      ia32_mov_imm32(t, 0);
      if (dbl) ia32_fstp64(kModeIndirect, t);
      else ia32_fstp32(kModeIndirect, t);
      break;
    }
    case ObjectStorage: {
      int base, disp;
      ObjectAddress(a, 0, base, disp);
      if (dbl) ia32_fstp64(ModDisp(disp), base, disp);
      else ia32_fstp32(ModDisp(disp), base, disp);
      break;
    }
  }
}

void CGIA32::LoadGlobal(TacAddr const* a, int k) {
  MarkImport(Import::kImportGlobal, a->LinkName(), k);
  if (mModule && !mModule->NoteGlobal(a->LinkName(), unsigned(a->type.StorageSize()))) MemoryRefused();
}

// ---- calls

void CGIA32::PushCallParameters() {
  for (unsigned long i = mCallParameters.size(); i-- > 0;) {
    TacAddr const* p = mCallParameters[i];
    if (!IsFloat(p)) {
      PushTacAddr(p);
    } else if (IsDouble(p)) {
      PushFloatTacAddr(p);
      ia32_sub_imm32(kModeRegister, kESP, 8);
      ia32_fstp64(kModeIndirect, kESP);
    } else {
      PushFloatTacAddr(p);
      ia32_sub_imm32(kModeRegister, kESP, 4);
      ia32_fstp32(kModeIndirect, kESP);
    }
  }
}

void CGIA32::ClearCallParameters() {
  bool pushed = mCallParameters.size() > 0;
  mCallParameters.deleteAll();
  // The caller never pops arguments one by one: it reloads the stack pointer the prologue saved.
  // Without arguments ESP is that value already: every callee returns with ESP as it found it,
  // and a raise never returns here (it resumes at a handler block, which reloads ESP itself).
  if (!pushed) return;
  int d = -StoredESPOffset();
  ia32_mov(ModDisp(d), kESP, kEBP, d);
}

void CGIA32::GetReturnedResult(TacLine const& line) {
  TacAddr const* c = line.c;
  if (IsNil(c)) return;
  if (IsFloat(c)) {
    PopFloatTacAddr(ResultTarget(line));
    return;
  }
  if (c->type.GetMainType() == BooleanType) ia32_and_imm8_se(kModeRegister, kEAX, 1);
  StoreResult(kEAX, line);
}

void CGIA32::CallByName(string name, string name2, TacLine const& line) {
  PushCallParameters();
  MarkImport(Import::kImportCall, name, name2, 1);
  ia32_call_disp32(0);
  ClearCallParameters();
  InvalidateRegisters();
  GetReturnedResult(line);
}

string CGIA32::IntrinsicLinkName(long n) const {
  if (n < 0 || (unsigned long)n >= mIntrinsicLinkNames.size()) return string();
  return mIntrinsicLinkNames[n];
}

// ---- labels

int CGIA32::FindLabel(int label, int k) {
  int offset;
  if (mPlacedIndex && mPlacedIndex->GetEntry(label, offset))
    return offset - (CodeBufferLength() + k + 4);
  int head = -1;
  if (!mPendingHeads) return 0;
  mPendingHeads->GetEntry(label, head);
  // The two lists stay of one length, so a chain never leads past either of them.
  if (!mPendingNext.push_back(head)) return 0;
  if (!mPendingJumps.push_back(LabelPosition(label, CodeBufferLength() + k))) {
    mPendingNext.pop_back();
    return 0;
  }
  ++mOpenJumps;
  if (!mPendingHeads->AddEntry(label, int(mPendingJumps.size()) - 1)) MemoryRefused();
  return 0;
}

// A jump's rel32 field at field, now aimed at the end of the code so far.
void CGIA32::PatchJumpToHere(int field) {
  mFunction->Set32(uint32_t(field), uint32_t(CodeBufferLength() - (field + 4)));
}

void CGIA32::PlaceLabel(int label) {
  InvalidateRegisters();
  if (!mFunction) return;
  int here = CodeBufferLength();
  if (mPlacedIndex && !mPlacedIndex->AddEntry(label, here)) MemoryRefused();
  int j = -1;
  if (!mPendingHeads || !mPendingHeads->GetEntry(label, j)) return;
  for (; j >= 0; j = mPendingNext[j]) {
    LabelPosition& jump = mPendingJumps[j];
    PatchJumpToHere(jump.offset);
    jump.label = -1;
    --mOpenJumps;
  }
  if (!mPendingHeads->AddEntry(label, -1)) MemoryRefused();
}

// ---- handlers

void CGIA32::tac_Noop(TacLine const&) { ia32_nop(); }

void CGIA32::tac_Debugout(TacLine const&) {}

void CGIA32::tac_Store(TacLine const& line) {
  if (StoreIsDead(line, line.c)) return;
  if (IsFloat(line.a)) {
    PushFloatTacAddr(line.a);
    PopFloatTacAddr(line.c);
    return;
  }
  int r = LoadTacAddr(line.a, kGeneralMask);
  StoreTacAddr(r, line.c);
}

void CGIA32::tac_Varptr(TacLine const& line) {
  TacAddr const* a = line.a;
  int r;
  switch (a->GetStorageClass()) {
    case LocalStorage: {
      r = AllocateRegister(kGeneralMask);
      int d = LocalDisplacement(a);
      ia32_lea(ModDisp(d), r, kEBP, d);
      break;
    }
    case StaticStorage:
      LoadGlobal(a, 1);
      r = AllocateRegister(kGeneralMask);
      ia32_mov_imm32(r, 0);  // the linker puts the global's address here
      break;
    default:
      r = LoadTacAddr(mBaseObject, kGeneralMask);
      Touch(r);
      ia32_add_imm32(kModeRegister, r, mBaseOffset + int(a->StorageOffset()));
      break;
  }
  StoreResult(r, line);
}

// Peek: c = the value at a + b, b a constant, an operand or nil.
void CGIA32::Peek(TacLine const& line, bool isByte) {
  int p = LoadTacAddr(line.a, kGeneralMask);
  int d = AllocateRegister(SchemeExclude(p, isByte ? kByteMask : kGeneralMask));
  if (isByte) ia32_xor(kModeRegister, d, d);  // the byte is zero-extended
  TacAddr const* b = line.b;
  if (IsNil(b)) {
    if (isByte) ia32_mov8(kModeIndirect, d, p);
    else ia32_mov(kModeIndirect, d, p);
  } else if (b->IsConstant()) {
    int k = IntValue(b);
    if (isByte) ia32_mov8(ModDisp(k), d, p, k);
    else ia32_mov(ModDisp(k), d, p, k);
  } else {
    int i = LoadTacAddr(b, SchemeExclude(d, SchemeExclude(p, kGeneralMask)));
    if (isByte) ia32_mov8(kModeIndirect, d, kESP, 0, i, p);
    else ia32_mov(kModeIndirect, d, kESP, 0, i, p);
  }
  StoreResult(d, line);
}

void CGIA32::PeekFloat(TacLine const& line, bool isDouble) {
  int p = LoadTacAddr(line.a, kGeneralMask);
  TacAddr const* b = line.b;
  int k = 0;
  int mode = kModeIndirect;
  if (!IsNil(b) && b->IsConstant()) {
    k = IntValue(b);
    mode = ModDisp(k);
  } else if (!IsNil(b)) {
    int i = LoadTacAddr(b, SchemeExclude(p, kGeneralMask));
    Touch(p);
    ia32_add(kModeRegister, p, i);
  }
  if (mode == kModeIndirect) {
    if (isDouble) ia32_fld64(kModeIndirect, p);
    else ia32_fld32(kModeIndirect, p);
  } else {
    if (isDouble) ia32_fld64(mode, p, k);
    else ia32_fld32(mode, p, k);
  }
  PopFloatTacAddr(ResultTarget(line));
}

// A Poke writes memory that a cached object field or global may stand for (a field of self
// written through another reference to the same object): those operands are forgotten. Locals
// are only ever reached by address through calls, which drop the cache anyway.
void CGIA32::ForgetAliasedOperands() {
  for (int r = 0; r < 8; ++r) {
    RegisterState& state = mRegisters[r];
    for (int i = state.Count(); i-- > 0;) {
      TacAddr const* a = state.Item(i);
      if (!a->IsConstant() && a->GetStorageClass() != LocalStorage) state.Clear(a);
    }
  }
}

// Poke: the value a at c + b.
void CGIA32::Poke(TacLine const& line, bool isByte) {
  int v = LoadTacAddr(line.a, isByte ? kByteMask : kGeneralMask);
  int p = LoadTacAddr(line.c, SchemeExclude(v, kGeneralMask));
  TacAddr const* b = line.b;
  if (IsNil(b)) {
    if (isByte) ia32_mov8_backwards(kModeIndirect, v, p);
    else ia32_mov_backwards(kModeIndirect, v, p);
  } else if (b->IsConstant()) {
    int k = IntValue(b);
    if (isByte) ia32_mov8_backwards(ModDisp(k), v, p, k);
    else ia32_mov_backwards(ModDisp(k), v, p, k);
  } else {
    int i = LoadTacAddr(b, SchemeExclude(p, SchemeExclude(v, kGeneralMask)));
    if (isByte) ia32_mov8_backwards(kModeIndirect, v, kESP, 0, i, p);
    else ia32_mov_backwards(kModeIndirect, v, kESP, 0, i, p);
  }
  ForgetAliasedOperands();
}

void CGIA32::PokeFloat(TacLine const& line, bool isDouble) {
  PushFloatTacAddr(line.a);
  int p = LoadTacAddr(line.c, kGeneralMask);
  TacAddr const* b = line.b;
  int k = 0;
  int mode = kModeIndirect;
  if (!IsNil(b) && b->IsConstant()) {
    k = IntValue(b);
    mode = ModDisp(k);
  } else if (!IsNil(b)) {
    int i = LoadTacAddr(b, SchemeExclude(p, kGeneralMask));
    Touch(p);
    ia32_add(kModeRegister, p, i);
  }
  if (mode == kModeIndirect) {
    if (isDouble) ia32_fstp64(kModeIndirect, p);
    else ia32_fstp32(kModeIndirect, p);
  } else {
    if (isDouble) ia32_fstp64(mode, p, k);
    else ia32_fstp32(mode, p, k);
  }
  ForgetAliasedOperands();
}

void CGIA32::tac_PeekI(TacLine const& line) { Peek(line, false); }
void CGIA32::tac_PeekB(TacLine const& line) { Peek(line, true); }
void CGIA32::tac_PeekF(TacLine const& line) { PeekFloat(line, false); }
void CGIA32::tac_PeekD(TacLine const& line) { PeekFloat(line, true); }
void CGIA32::tac_PeekS(TacLine const& line) { Peek(line, false); }
void CGIA32::tac_PeekO(TacLine const& line) { Peek(line, false); }
void CGIA32::tac_PokeI(TacLine const& line) { Poke(line, false); }
void CGIA32::tac_PokeB(TacLine const& line) { Poke(line, true); }
void CGIA32::tac_PokeF(TacLine const& line) { PokeFloat(line, false); }
void CGIA32::tac_PokeD(TacLine const& line) { PokeFloat(line, true); }
void CGIA32::tac_PokeS(TacLine const& line) { Poke(line, false); }
void CGIA32::tac_PokeO(TacLine const& line) { Poke(line, false); }

void CGIA32::IntegerOp(TacLine const& line, IntegerOperation op) {
  TacAddr const* first = line.a;
  TacAddr const* second = line.b;
  // Addition and multiplication commute: a constant first operand can be the immediate.
  if (op != kSubtract && IsImmediate(first) && !IsImmediate(second)) {
    first = line.b;
    second = line.a;
  }
  int a = LoadTacAddr(first, kGeneralMask);
  if (IsImmediate(second)) {
    int32_t v = IntValue(second);
    Touch(a);
    switch (op) {
      case kAdd:
        if (FitsInByte(v)) ia32_add_imm8_se(kModeRegister, a, v);
        else ia32_add_imm32(kModeRegister, a, v);
        break;
      case kSubtract:
        if (FitsInByte(v)) ia32_sub_imm8_se(kModeRegister, a, v);
        else ia32_sub_imm32(kModeRegister, a, v);
        break;
      case kMultiply:
        if (FitsInByte(v)) ia32_imul_imm8_se(kModeRegister, a, a, v);
        else ia32_imul_imm32(kModeRegister, a, a, v);
        break;
    }
  } else {
    int b = LoadTacAddr(second, SchemeExclude(a, kGeneralMask));
    Touch(a);
    if (op == kAdd) ia32_add(kModeRegister, a, b);
    else if (op == kSubtract) ia32_sub(kModeRegister, a, b);
    else ia32_imul(kModeRegister, a, b);
  }
  StoreResult(a, line);
}

// ST0 := ST0 op m for a Single or Double operand in memory: the same operation on the same
// values as pushing m and combining the two registers.
void CGIA32::FloatMemoryOperation(int op, TacAddr const* m) {
  bool dbl = IsDouble(m);
  switch (m->GetStorageClass()) {
    case LocalStorage: {
      int d = LocalDisplacement(m);
      ia32_farith(op, dbl, ModDisp(d), kEBP, d);
      break;
    }
    case StaticStorage: {
      LoadGlobal(m, 1);
      int t = AllocateRegister(kGeneralMask);
      ia32_mov_imm32(t, 0);
      ia32_farith(op, dbl, kModeIndirect, t);
      break;
    }
    case ObjectStorage: {
      int base, disp;
      ObjectAddress(m, 0, base, disp);
      ia32_farith(op, dbl, ModDisp(disp), base, disp);
      break;
    }
  }
}

void CGIA32::FloatOp(TacLine const& line, void (IA32OpWriter::*op)(), int memoryOp) {
  PushFloatTacAddr(line.a);
  if (line.b->IsConstant()) {
    PushFloatTacAddr(line.b);
    (this->*op)();  // ST1 := ST1 op ST0, pop: a op b
  } else {
    FloatMemoryOperation(memoryOp, line.b);
  }
  PopFloatTacAddr(ResultTarget(line));
}

void CGIA32::tac_AddI(TacLine const& line) { IntegerOp(line, kAdd); }
void CGIA32::tac_SubI(TacLine const& line) { IntegerOp(line, kSubtract); }
void CGIA32::tac_MulI(TacLine const& line) { IntegerOp(line, kMultiply); }
void CGIA32::tac_AddD(TacLine const& line) { FloatOp(line, &IA32OpWriter::ia32_faddp, kX87Add); }
void CGIA32::tac_SubD(TacLine const& line) {
  FloatOp(line, &IA32OpWriter::ia32_fsubp, kX87Subtract);
}
void CGIA32::tac_MulD(TacLine const& line) {
  FloatOp(line, &IA32OpWriter::ia32_fmulp, kX87Multiply);
}
void CGIA32::tac_DivD(TacLine const& line) { FloatOp(line, &IA32OpWriter::ia32_fdivp, kX87Divide); }

// Signed division in EDX:EAX. A divisor of 0 gives quotient 0 and the dividend as remainder; a
// divisor of -1 is answered without idiv, which faults for -2147483648 / -1: the quotient is the
// negated dividend (wrapping to -2147483648) and the remainder 0.
//
//   cmp b,0; je zero; cmp b,-1; je minus1; cdq; idiv b; jmp done
//   minus1: neg EAX | xor EDX,EDX; jmp done
//   zero:   mov EAX,0 | mov EDX,EAX
//   done:   store EAX | EDX to c
void CGIA32::Division(TacLine const& line, bool remainder) {
  LoadTacAddr(line.a, kEAXMask);
  int b = LoadTacAddr(line.b, kGeneralMask & ~((1 << kEAX) | (1 << kEDX)));
  Touch(kEAX);
  Touch(kEDX);

  constexpr int kCmpImm32 = 6, kJcc32 = 6, kCdq = 1, kIdiv = 2, kJmp32 = 5;
  constexpr int kNeg = 2, kXorEdx = 2;
  const int minus1Length = (remainder ? kXorEdx : kNeg) + kJmp32;
  const int zeroLength = remainder ? 2 : 5;  // mov EDX,EAX | mov EAX,imm32
  const int divideLength = kCdq + kIdiv + kJmp32;

  ia32_cmp_imm32(kModeRegister, b, 0);
  ia32_je(kCmpImm32 + kJcc32 + divideLength + minus1Length);
  ia32_cmp_imm32(kModeRegister, b, -1);
  ia32_je(divideLength);
  ia32_cdq();
  ia32_idiv(kModeRegister, b);
  ia32_jmp(minus1Length + zeroLength);
  if (remainder) ia32_xor(kModeRegister, kEDX, kEDX);
  else ia32_negi(kModeRegister, kEAX);
  ia32_jmp(zeroLength);
  if (remainder) ia32_mov(kModeRegister, kEDX, kEAX);
  else ia32_mov_imm32(kEAX, 0);

  StoreResult(remainder ? kEDX : kEAX, line);
}

void CGIA32::tac_DivI(TacLine const& line) { Division(line, false); }
void CGIA32::tac_ModI(TacLine const& line) { Division(line, true); }

void CGIA32::tac_PowD(TacLine const& line) {
  if (!mCallParameters.push_back(line.a) || !mCallParameters.push_back(line.b)) return;
  CallByName(IntrinsicLinkName(kIntrinsic_RuntimePow), string(), line);
}

void CGIA32::tac_NegI(TacLine const& line) {
  int a = LoadTacAddr(line.a, kGeneralMask);
  Touch(a);
  ia32_negi(kModeRegister, a);
  StoreResult(a, line);
}

void CGIA32::tac_NegD(TacLine const& line) {
  PushFloatTacAddr(line.a);
  ia32_fchs();
  PopFloatTacAddr(ResultTarget(line));
}

// ST0 is second and first is ST1 (fcompp) or, when not a constant, the memory operand of fcomp.
// The comparison holds when the masked status word compares to value as cc (equal or not equal).
void CGIA32::FloatCompare(TacLine const& line, TacAddr const* first, TacAddr const* second,
                          int mask, int value, int cc) {
  if (first->IsConstant()) {
    PushFloatTacAddr(first);
    PushFloatTacAddr(second);
    ia32_fcompp();
  } else {
    PushFloatTacAddr(second);
    FloatMemoryOperation(kX87ComparePop, first);
  }
  ia32_fnstsw();
  Touch(kEAX);
  ia32_and_imm32(kModeRegister, kEAX, mask);
  ia32_cmp_imm32(kModeRegister, kEAX, value);
  bool whenTrue;
  if (TacLine const* jump = FusedJump(line, whenTrue)) {
    ia32_jcc(whenTrue ? cc : NegatedCondition(cc), FindLabel(IntValue(jump->c), 2));
    return;
  }
  int d = AllocateRegister(kByteMask);
  ia32_setcc(cc, kModeRegister, d);
  ia32_and_imm8_se(kModeRegister, d, 1);
  StoreResult(d, line);
}

// An unordered comparison (a NaN operand) sets C3, C2 and C0: EQD and LTD are false for it, NED
// and LED true.
void CGIA32::tac_EQD(TacLine const& line) {
  FloatCompare(line, line.a, line.b, kEqualMask, kEqualValue, kCondEqual);
}
void CGIA32::tac_NED(TacLine const& line) {
  FloatCompare(line, line.a, line.b, kEqualMask, kEqualValue, kCondNotEqual);
}
void CGIA32::tac_LTD(TacLine const& line) {
  FloatCompare(line, line.b, line.a, kLessMask, kLessValue, kCondEqual);
}
void CGIA32::tac_LED(TacLine const& line) {
  FloatCompare(line, line.a, line.b, kLessMask, kLessValue, kCondNotEqual);
}

// With a reg of 0, test gives the flags cmp with 0 would give (OF and CF clear, ZF and SF alike).
void CGIA32::CompareWithImmediate(int reg, int32_t value) {
  if (value == 0) ia32_test(kModeRegister, reg, reg);
  else if (FitsInByte(value)) ia32_cmp_imm8_se(kModeRegister, reg, value);
  else ia32_cmp_imm32(kModeRegister, reg, value);
}

// Compares a with b, a constant as the immediate; answers the condition to test for "a cc b"
// (swapped when a was the constant). used receives the registers the comparison read.
int CGIA32::CompareOperands(TacAddr const* a, TacAddr const* b, int cc, int& used) {
  if (IsImmediate(b) || IsImmediate(a)) {
    bool swapped = !IsImmediate(b);
    int r = LoadTacAddr(swapped ? b : a, kGeneralMask);
    CompareWithImmediate(r, IntValue(swapped ? a : b));
    used = 1 << r;
    return swapped ? SwappedCondition(cc) : cc;
  }
  int ra = LoadTacAddr(a, kGeneralMask);
  int rb = LoadTacAddr(b, SchemeExclude(ra, kGeneralMask));
  ia32_cmp(kModeRegister, ra, rb);
  used = (1 << ra) | (1 << rb);
  return cc;
}

void CGIA32::IntegerCompare(TacLine const& line, int cc) {
  int used = 0;
  cc = CompareOperands(line.a, line.b, cc, used);
  bool whenTrue;
  if (TacLine const* jump = FusedJump(line, whenTrue)) {
    ia32_jcc(whenTrue ? cc : NegatedCondition(cc), FindLabel(IntValue(jump->c), 2));
    return;
  }
  int d = AllocateRegister(kByteMask & ~used);
  ia32_setcc(cc, kModeRegister, d);
  ia32_and_imm8_se(kModeRegister, d, 1);
  StoreResult(d, line);
}

void CGIA32::tac_EQI(TacLine const& line) { IntegerCompare(line, kCondEqual); }
void CGIA32::tac_NEI(TacLine const& line) { IntegerCompare(line, kCondNotEqual); }
void CGIA32::tac_LTI(TacLine const& line) { IntegerCompare(line, kCondLess); }
void CGIA32::tac_LEI(TacLine const& line) { IntegerCompare(line, kCondLessOrEqual); }

void CGIA32::tac_ItoD(TacLine const& line) {
  int r = LoadTacAddr(line.a, kGeneralMask);
  ia32_push(r);
  ia32_fild(kModeIndirect, kESP);
  ia32_pop(r);
  PopFloatTacAddr(ResultTarget(line));
}

// Truncation toward zero whatever the rounding mode: the control word is saved in CX, set to
// round toward zero for the fistp and put back; the stack word push ECX reserves holds it.
void CGIA32::tac_DtoI(TacLine const& line) {
  Touch(kEAX);
  Touch(kECX);
  ia32_push(kECX);
  ia32_fnstcw(kModeIndirect, kESP);
  ia32_WriteOpcode(0x66);  // operand-size prefix: mov CX,[ESP]
  ia32_mov(kModeIndirect, kECX, kESP, 0, kESP, kESP);
  ia32_or_imm16(kModeIndirect, kESP, 0, kESP, kESP, kRoundTowardZero);
  ia32_fldcw(kModeIndirect, kESP);

  PushFloatTacAddr(line.a);

  ia32_push(kEAX);
  ia32_fistp(kModeIndirect, kESP);
  int d = AllocateRegister(SchemeExclude(kECX, kByteMask));
  ia32_pop(d);

  ia32_WriteOpcode(0x66);  // mov [ESP],CX
  ia32_mov_backwards(kModeIndirect, kECX, kESP, 0, kESP, kESP);
  ia32_fldcw(kModeIndirect, kESP);

  StoreResult(d, line);
  ia32_pop(kECX);
  Touch(kECX);
}

void CGIA32::tac_Label(TacLine const& line) {
  SimpleDataType t = line.a->type.GetMainType();
  if (t == StringType)
    BeginFunction(line.a->GetValue().text);
  else if (t == IntegerType)
    PlaceLabel(IntValue(line.a));
}

void CGIA32::tac_Jump(TacLine const& line) { ia32_jmp(FindLabel(IntValue(line.c), 1)); }

void CGIA32::ConditionalJump(TacLine const& line, int cc) {
  int used;
  cc = CompareOperands(line.a, line.b, cc, used);
  ia32_jcc(cc, FindLabel(IntValue(line.c), 2));
}

void CGIA32::tac_IfEQI(TacLine const& line) { ConditionalJump(line, kCondEqual); }
void CGIA32::tac_IfNEI(TacLine const& line) { ConditionalJump(line, kCondNotEqual); }
void CGIA32::tac_IfLTI(TacLine const& line) { ConditionalJump(line, kCondLess); }

bool CGIA32::LockRoutine(TacAddr const* a, LockKind kind, string& name) const {
  long n;
  switch (a->type.GetMainType()) {
    case StringType:
      n = kind == kLock     ? kIntrinsic_RuntimeLockString
          : kind == kUnlock ? kIntrinsic_RuntimeUnlockString
                            : kIntrinsic_RuntimeLockUnlockStrings;
      break;
    case ObjectType:
      n = kind == kLock     ? kIntrinsic_RuntimeLockObject
          : kind == kUnlock ? kIntrinsic_RuntimeUnlockObject
                            : kIntrinsic_RuntimeLockUnlockObjects;
      break;
    case ArrayDataType:
      n = kind == kLock     ? kIntrinsic_RuntimeLockArray
          : kind == kUnlock ? kIntrinsic_RuntimeUnlockArray
                            : kIntrinsic_RuntimeLockUnlockArrays;
      break;
    default:
      return false;  // not reference-counted: nothing to lock
  }
  name = IntrinsicLinkName(n);
  return true;
}

void CGIA32::SetToNil(TacAddr const* a) {
  int r = LoadTacAddr(gTacZero, kGeneralMask);
  StoreTacAddr(r, a);
}

// The lock routines pop their own arguments. A release can run a destructor that raises, and a
// handler in this function then resumes with ESP reloaded from the frame: nothing after the call
// runs. So the variables are settled before the call, and none holds what the release frees.
void CGIA32::tac_Lock(TacLine const& line) {
  string name;
  if (!LockRoutine(line.a, kLock, name)) return;
  PushTacAddr(line.a);
  MarkImport(Import::kImportCall, name, 1);
  ia32_call_disp32(0);
  ia32_add_imm32(kModeRegister, kESP, 4);
  InvalidateRegisters();
}

void CGIA32::tac_Unlock(TacLine const& line) {
  string name;
  if (!LockRoutine(line.a, kUnlock, name)) return;
  // Most releases meet nil (a statement's temporary that held nothing, a local never set, the
  // holders of its guard), which no routine needs to see: only a value goes to the call.
  int skip = -1;
  if (!line.a->IsConstant()) {
    int r = LoadTacAddr(line.a, kGeneralMask);
    ia32_test(kModeRegister, r, r);
    ia32_je(0);
    skip = CodeBufferLength() - 4;
  }
  PushTacAddr(line.a);
  SetToNil(line.a);
  MarkImport(Import::kImportCall, name, 1);
  ia32_call_disp32(0);
  ia32_add_imm32(kModeRegister, kESP, 4);
  if (skip >= 0 && mFunction) PatchJumpToHere(skip);
  InvalidateRegisters();
}

// The routine locks the new value before it releases the old one, which from the call on only its
// argument holds: the destination has the new value already, and an old operand that is not the
// destination is nil.
void CGIA32::tac_SwapLocks(TacLine const& line) {
  string name;
  if (!LockRoutine(line.a, kSwapLocks, name)) return;
  PushTacAddr(line.b);
  PushTacAddr(line.a);
  if (!IsNil(line.c)) StoreTacAddr(LoadTacAddr(line.a, kGeneralMask), line.c);
  if (line.b != line.c) SetToNil(line.b);
  MarkImport(Import::kImportCall, name, 1);
  ia32_call_disp32(0);
  ia32_add_imm32(kModeRegister, kESP, 8);
  InvalidateRegisters();
}

void CGIA32::tac_PutParam(TacLine const& line) {
  if (!mCallParameters.push_back(line.a)) MemoryRefused();
}

void CGIA32::tac_GetParam(TacLine const& line) {
  if (!mIncomingParameters.push_back(line.c)) MemoryRefused();
}

void CGIA32::tac_Intrinsic(TacLine const& line) {
  CallByName(IntrinsicLinkName(IntValue(line.a)), string(), line);
}

void CGIA32::tac_Call(TacLine const& line) {
  CallByName(line.a->GetValue().text, line.b->GetValue().text, line);
}

void CGIA32::tac_CallPtr(TacLine const& line) {
  PushCallParameters();
  int r = LoadTacAddr(line.a, kGeneralMask);
  ia32_call(kModeRegister, r);
  ClearCallParameters();
  InvalidateRegisters();
  GetReturnedResult(line);
}

void CGIA32::tac_CallPtrVarargs(TacLine const& line) { tac_CallPtr(line); }

void CGIA32::tac_FuncPtr(TacLine const& line) {
  int r = AllocateRegister(kGeneralMask);
  MarkImport(Import::kImportFunctionAddress, line.a->GetValue().text, line.b->GetValue().text, 1);
  ia32_mov_imm32(r, 0);
  StoreResult(r, line);
}

void CGIA32::tac_Symbols(TacLine const& line) {
  long n = IntValue(line.a);
  if (mTables && n >= 0 && (unsigned long)n < mTables->GetTableCount())
    mFrameTable = mTables->GetTable(n);
}

void CGIA32::tac_Baseref(TacLine const& line) {
  mBaseObject = line.a;
  if (line.b->IsConstant()) mBaseOffset = IntValue(line.b);
}

void CGIA32::tac_Return(TacLine const&) { EndWithPrologueAndEpilogue(); }
void CGIA32::tac_Stop(TacLine const&) { EndWithPrologueAndEpilogue(); }

void CGIA32::tac_PutRetval(TacLine const& line) {
  mHasReturnValue = true;
  int s = StoredESPOffset();
  if (IsFloat(line.a)) {
    mReturnIsFloat = true;
    PushFloatTacAddr(line.a);
    int d = -(s + 8);
    ia32_fstp64(ModDisp(d), kEBP, d);
  } else {
    mReturnIsFloat = false;
    int r = LoadTacAddr(line.a, kGeneralMask);
    int d = -(s + 4);
    ia32_mov_backwards(ModDisp(d), r, kEBP, d);
  }
}

// The body is complete: put the prologue in front of it and the epilogue behind it, then file it.
void CGIA32::EndWithPrologueAndEpilogue() {
  if (!mFunction) return;
  Ref<FunctionBlock> body = mFunction;
  mFunction.BindNewObject(NewNoted<FunctionBlock>(false));
  if (!mFunction) {
    Error(kErrCodeBufferFull);
    return;
  }
  mFunction->SetName(body->Name());

  const int s = StoredESPOffset();
  const int f = s + (mHasReturnValue ? (mReturnIsFloat ? 8 : 4) : 0);
  const bool saveEBX = mRegisters[kEBX].used, saveESI = mRegisters[kESI].used,
             saveEDI = mRegisters[kEDI].used;

  ia32_push(kEBP);
  ia32_mov(kModeRegister, kEBP, kESP);
  if (f > 0) ia32_sub_imm32(kModeRegister, kESP, f);
  if (saveEBX) ia32_push(kEBX);
  if (saveESI) ia32_push(kESI);
  if (saveEDI) ia32_push(kEDI);
  ia32_mov_backwards(kModeDisp32, kESP, kEBP, -s);  // always disp32: the runtime reads this form

  // The body's register contents mean nothing at the function's entry.
  InvalidateRegisters();
  // The last GetParam names the first argument, at EBP + 8.
  int o = kFirstArgumentOffset;
  for (unsigned long i = mIncomingParameters.size(); i-- > 0;) {
    TacAddr const* p = mIncomingParameters[i];
    if (IsFloat(p)) {
      if (IsDouble(p)) ia32_fld64(ModDisp(o), kEBP, o);
      else ia32_fld32(ModDisp(o), kEBP, o);
      PopFloatTacAddr(p);
    } else {
      ia32_mov(ModDisp(o), kEAX, kEBP, o);
      StoreTacAddr(kEAX, p);
    }
    o += p->type.StorageSize();
  }
  mIncomingParameters.deleteAll();

  const uint32_t prologue = mFunction->Length();
  AdjustImportListOffsets(int(prologue));
  mFunction->Append(body);   // its handler sites move behind the prologue with it
  MakeImportListPermanent(mFunction);
  // A site lost to memory would let a raise pass its handler by.
  if ((mFunction->Length() != prologue + body->Length() ||
       mFunction->HandlerSites().size() != body->HandlerSites().size()) &&
      !mError)
    Error(kErrCodeBufferFull);

  if (mHasReturnValue) {
    if (mReturnIsFloat) ia32_fld64(ModDisp(-f), kEBP, -f);
    else ia32_mov(ModDisp(-f), kEAX, kEBP, -f);
  }
  if (saveEDI) ia32_pop(kEDI);
  if (saveESI) ia32_pop(kESI);
  if (saveEBX) ia32_pop(kEBX);
  if (f > 0) ia32_add_imm32(kModeRegister, kESP, f);
  ia32_pop(kEBP);
  ia32_ret_near();

  EndFunction();
}

// The handler search in linked code stops exactly at the sites recorded here: it never reads
// markers out of the bytes, where an operand (push 1041, an address) can spell one.
void CGIA32::MarkHandlerSite(HandlerSiteKind kind) {
  if (mFunction && !mFunction->MarkHandlerSite(kind) && !mError) Error(kErrCodeBufferFull);
}

// The site's jump, to the label or (nil) over the site itself, and its marker word, recorded.
void CGIA32::OpenHandlerSite(HandlerSiteKind kind, TacAddr const* label) {
  MarkHandlerSite(kind);
  if (IsNil(label)) ia32_jmp(kSiteSizes[kind] - kJumpRel32Size);
  else ia32_jmp(FindLabel(IntValue(label), 1));
  ia32_Write32(int(kSiteMarkers[kind]));
}

// The 19-byte block in front of a handler that the runtime's frame walk finds by its marker:
//   E9 rel32     normal flow jumps over it (to the label, or rel32 14 to the handler code)
//   11 04 00 00  kHandlerBlockMarker
//   00 00        reserved
//   int16        EBP offset of the exception variable, 0 for none
//   8B A5 disp32 the resume point: mov ESP,[EBP - S]
void CGIA32::tac_HandleException(TacLine const& line) {
  int variableOffset = 0;
  if (!IsNil(line.a)) variableOffset = LocalDisplacement(line.a);
  if (variableOffset < kMinHandlerVariableOffset) {
    // The field would wrap and the frame walk would write the exception into another stack word.
    Error(kErrFrameOutOfRange);
    return;
  }
  OpenHandlerSite(kSiteHandlerBlock, line.c);
  ia32_Write16(0);
  ia32_Write16(variableOffset);
  ia32_mov(kModeDisp32, kESP, kEBP, -StoredESPOffset());

  // The runtime enters here with every register undefined...
  InvalidateRegisters();
  // ...and, after a raise out of a routine returning a Single or Double, with that result still on
  // the x87 stack; left there, eight such raises would make every later float result NaN. The
  // control word stays as it is.
  for (int i = 0; i < kX87Registers; ++i) ia32_ffree(i);
}

void CGIA32::tac_BeginTry(TacLine const&) { OpenHandlerSite(kSiteTryBegin, nilTacAddr); }

void CGIA32::tac_EndTry(TacLine const&) { OpenHandlerSite(kSiteTryEnd, nilTacAddr); }
