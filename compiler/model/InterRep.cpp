/*
 * Builds three-address code as linked lines and supplies the operands those lines point to. A
 * TacBlock owns its lines but not their operands; a TacLiteralPool owns the operands it makes and
 * must outlive the use of any line that names them. The global operands are shared by pointer and
 * must be set before the pool is asked for a boolean, or has to fall back on zero.
 */
#include "compiler/model/InterRep.h"

#include <new>

#include "compiler/model/SrcContext.h"

// A mnemonic too long for its row does not compile, but a short one would be padded with zeros
// unnoticed; the assertions below catch that.
const char kOpMnemonics[kTacOpcodeCount][kMnemonicLength + 1] = {
#define TAC_OP(name, mnemonic, meaning) mnemonic,
#include "compiler/model/tacops.def"
#undef TAC_OP
};

// Every mnemonic must be exactly five characters: code dumps line up on them.
#define TAC_OP(name, mnemonic, meaning) \
  static_assert(sizeof(mnemonic) == kMnemonicLength + 1, "mnemonic of " #name);
#include "compiler/model/tacops.def"
#undef TAC_OP
static_assert(kTacOpcodeCount == 61, "the back ends dispatch on 61 opcodes");

TacAddr* gTacZero = nullptr;
TacAddr* gTacOne = nullptr;
TacAddr* gTacTrue = nullptr;
TacAddr* gTacFalse = nullptr;
TacAddr* gTacFloatZero = nullptr;
TacAddr* nilTacAddr = nullptr;

// LinkName returns a reference, so the empty answer needs an object that outlives the call.
static const string sNoLinkName;

IRValue const& TacAddr::GetValue() const { return kIRZeroValue; }
uint32_t TacAddr::StorageOffset() const { return 0; }
StorageClass TacAddr::GetStorageClass() const { return StaticStorage; }
string const& TacAddr::LinkName() const { return sNoLinkName; }

ConstAddr::ConstAddr(long v) : value(IRValue::SInt32(v)) { type = IRDataType(IntegerType); }

ConstAddr::ConstAddr(string s) {
  type = IRDataType(StringType);
  value.text = s;
}

ConstAddr::ConstAddr(IRValue const& v, IRDataType const& t) : value(v) { type = t; }

SymbolAddr::SymbolAddr() : storageClass(StaticStorage), storageOffset(0) {}

SymbolAddr::SymbolAddr(StorageClass sc, IRDataType const& t, string const& name, unsigned int offset)
    : storageClass(sc), linkName(name), storageOffset(offset) {
  type = t;
}

TacLine::TacLine(TacOpcode op, TacAddr const* a, TacAddr const* b, TacAddr const* c, long line)
    : opcode(op), a(a), b(b), c(c), line(static_cast<int32_t>(line)), next(nullptr) {}

// Copies the link too, so a copy still points into the original's chain until AppendToList clears
// it.
TacLine::TacLine(TacLine const& o)
    : opcode(o.opcode), a(o.a), b(o.b), c(o.c), line(o.line), next(o.next) {}

string TacLine::toString() const {
  if (opcode < 0 || opcode >= kTacOpcodeCount) return string();
  return string(kOpMnemonics[opcode]);
}

TacBlock::~TacBlock() {
  TacLine* line = first;
  while (line) {
    // Read before the delete, since the link goes with the line.
    TacLine* next = line->next;
    delete line;
    line = next;
  }
}

// A line the heap refused is lost; the refusal has failed the compile (error 93).
void TacBlock::AddLine(TacOpcode op, TacAddr const* a, TacAddr const* b, TacAddr const* c, long line) {
  AppendToList(NewNoted<TacLine>(op, a, b, c, line));
}

void TacBlock::AddLine(TacLine const& line) { AppendToList(NewNoted<TacLine>(line)); }

void TacBlock::AppendToList(TacLine* line) {
  if (!line) return;
  // Cuts a copied line off from its old chain; otherwise this block would run on into lines
  // another block owns.
  line->next = nullptr;
  if (last) last->next = line;
  if (!first) first = line;
  last = line;
}

// Moves the lines by relinking them, without copying. The other block ends up empty, so its
// destructor cannot free lines that now belong here.
void TacBlock::Append(TacBlock& other) {
  if (!other.first || !other.last) return;
  if (last) last->next = other.first;
  if (!first) first = other.first;
  last = other.last;
  other.first = nullptr;
  other.last = nullptr;
}

TacLiteralPool::TacLiteralPool() {}

TacLiteralPool::~TacLiteralPool() {
  for (uint32_t i = 0; i < owned.size(); ++i) {
    TacAddr* operand = owned[i];
    // No virtual destructor: destroy each operand as the kind it was made.
    if (operand->IsConstant()) {
      delete static_cast<ConstAddr*>(operand);
    } else {
      delete static_cast<SymbolAddr*>(operand);
    }
  }
}

// Takes ownership in either case: when the list cannot grow, the operand is destroyed at once, and
// after a false answer the caller must not use it.
bool TacLiteralPool::AdoptOperand(TacAddr* operand) {
  if (owned.push_back(operand)) return true;
  if (operand->IsConstant()) {
    delete static_cast<ConstAddr*>(operand);
  } else {
    delete static_cast<SymbolAddr*>(operand);
  }
  return false;
}

// A failure yields gTacZero, so callers can go on building lines in a compile that has already
// failed.
TacAddr* TacLiteralPool::Owned(TacAddr* operand) {
  if (!operand || !AdoptOperand(operand)) return gTacZero;
  return operand;
}

TacAddr* TacLiteralPool::GetLiteral(long value) {
  TacAddr* operand = nullptr;
  if (integerLiterals.GetEntry(static_cast<int>(value), operand)) return operand;
  operand = Owned(NewNoted<ConstAddr>(value));
  // The fallback must not be filed, or later requests for this value would find zero in the index.
  if (operand == gTacZero) return operand;
  (void)integerLiterals.AddEntry(static_cast<int>(value), operand);  // the pool owns it; unfiled, made again
  return operand;
}

TacAddr* TacLiteralPool::GetLiteral(string text) {
  TacAddr* operand = nullptr;
  // Equal texts share one operand for as long as the pool lives.
  if (stringLiterals.GetEntry(text, operand)) return operand;
  operand = Owned(NewNoted<ConstAddr>(text));
  if (operand == gTacZero) return operand;
  (void)stringLiterals.AddEntry(text, operand);  // the pool owns it; unfiled, made again
  return operand;
}

// Asking twice for integer 7 gives the same operand, and any nonzero boolean gives gTacTrue. Types
// outside the three cases get separate operands, so equal pointers mean equal values, but
// different pointers do not prove different ones.
TacAddr* TacLiteralPool::GetLiteral(IRValue const& value, IRDataType const& type) {
  switch (type.GetMainType()) {
    case IntegerType: return GetLiteral(static_cast<long>(value.GetSInt32()));
    case StringType: return GetLiteral(value.text);
    case BooleanType: return value.GetSInt32() != 0 ? gTacTrue : gTacFalse;
    default: {
      // Not cached: every call makes a new operand, even for a value asked for before.
      return Owned(NewNoted<ConstAddr>(value, type));
    }
  }
}
