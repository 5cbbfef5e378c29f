// Three-address code: opcodes, lines, blocks and their operands, and the literal pool that owns
// the constant operands of a compile.
#ifndef VQ_COMPILER_MODEL_INTERREP_H
#define VQ_COMPILER_MODEL_INTERREP_H

#include <stdint.h>

#include "compiler/model/datatypes.h"
#include "foundation/IntMap.h"
#include "foundation/SimpleVector.h"
#include "foundation/SmallBlock.h"
#include "foundation/string.h"
#include "foundation/stringmap.h"

enum TacOpcode : int32_t {
#define TAC_OP(name, mnemonic, meaning) name,
#include "compiler/model/tacops.def"
#undef TAC_OP
  kTacOpcodeCount  // 61
};

constexpr int kMnemonicLength = 5;
// Five characters and a NUL per opcode, indexed by opcode.
extern const char kOpMnemonics[kTacOpcodeCount][kMnemonicLength + 1];

// Where a symbol lives.
enum StorageClass : int32_t {
  StaticStorage = 0,  // module-level or static, addressed by link name
  LocalStorage = 1,   // the current method's frame, addressed by offset
  ObjectStorage = 2,  // a field of the current object (see Baseref), addressed by offset
};

// The abstract operand. It has no virtual destructor: whoever owns an operand destroys it as the
// kind it was made (the pool checks IsConstant), so no kind may add another derived layer.
class TacAddr : public SmallBlockObject {
 public:
  TacAddr() {}

  virtual bool IsConstant() const = 0;
  virtual IRValue const& GetValue() const;  // kIRZeroValue unless a constant
  virtual uint32_t StorageOffset() const;
  virtual StorageClass GetStorageClass() const;
  virtual string const& LinkName() const;  // empty unless a symbol

  IRDataType type;  // of the value the operand denotes

 protected:
  ~TacAddr() {}
};

class ConstAddr final : public TacAddr {
 public:
  explicit ConstAddr(long v);  // Integer
  explicit ConstAddr(string s);  // String
  ConstAddr(IRValue const& value, IRDataType const& type);

  bool IsConstant() const override { return true; }
  IRValue const& GetValue() const override { return value; }

  IRValue value;
};

class SymbolAddr final : public TacAddr {
 public:
  // Storage class and offset are set by the owner before use.
  SymbolAddr();
  SymbolAddr(StorageClass storageClass, IRDataType const& type, string const& linkName,
             unsigned int storageOffset);

  bool IsConstant() const override { return false; }
  uint32_t StorageOffset() const override { return storageOffset; }
  StorageClass GetStorageClass() const override { return storageClass; }
  string const& LinkName() const override { return linkName; }

  StorageClass storageClass;
  string linkName;
  uint32_t storageOffset;
};

// One instruction. The operands are not owned by the line; unused positions hold nilTacAddr.
struct TacLine : SmallBlockObject {
  TacLine(TacOpcode op, TacAddr const* a, TacAddr const* b, TacAddr const* c, long line);
  TacLine(TacLine const& other);
  TacLine& operator=(TacLine const&) = delete;

  string toString() const;  // the mnemonic alone

  TacOpcode opcode;
  TacAddr const* a;
  TacAddr const* b;
  TacAddr const* c;
  int32_t line;  // source line of the semantic value that emitted it
  TacLine* next;
};

// A singly linked list of lines that it owns; appending a line or a whole block is constant time.
class TacBlock {
 public:
  TacBlock() : first(nullptr), last(nullptr) {}
  TacBlock(TacBlock const&) = delete;
  TacBlock& operator=(TacBlock const&) = delete;
  virtual ~TacBlock();

  void AddLine(TacOpcode op, TacAddr const* a, TacAddr const* b, TacAddr const* c, long line);
  void AddLine(TacLine const& line);  // appends an independent copy
  void AppendToList(TacLine* line);   // takes ownership
  void Append(TacBlock& other);       // moves other's lines here; other is left empty
  bool IsEmpty() const { return first == nullptr; }

  TacLine* first;
  TacLine* last;
};

class TacBlockIterator {
 public:
  explicit TacBlockIterator(TacBlock const* block) : block(block), current(nullptr) {}
  // The first call steps to the first line. Past the end, a further call starts over: callers
  // stop at the first false answer.
  bool Next() {
    current = current ? current->next : block->first;
    return current != nullptr;
  }
  TacLine* Value() const { return current; }

 private:
  TacBlock const* block;
  TacLine* current;
};

// Jump targets not yet placed: the end of the enclosing If or Select Case, and the return point of
// the current method. The statement compilers patch them once the target exists.
constexpr long kUnresolvedExitTarget = -1;
constexpr long kFunctionReturnTarget = -2;

// The constant operands of one compile: one shared operand per Integer value and per String text,
// fresh operands for every other type. The compile context is a pool.
class TacLiteralPool {
 public:
  TacLiteralPool();
  TacLiteralPool(TacLiteralPool const&) = delete;
  TacLiteralPool& operator=(TacLiteralPool const&) = delete;
  virtual ~TacLiteralPool();

  TacAddr* GetLiteral(long value);
  TacAddr* GetLiteral(string text);  // exact text: case and encoding tell texts apart
  TacAddr* GetLiteral(IRValue const& value, IRDataType const& type);

  // Number of operands the pool destroys with itself.
  uint32_t CountOwnedOperands() const { return owned.size(); }

 protected:
  // Takes an operand made elsewhere (the context's symbol caches) into the pool's ownership.
  // False when the heap refused room to note it: the operand is then destroyed, and reported.
  bool AdoptOperand(TacAddr* operand);

 private:
  // The pool's own operand for a fresh one (null when the heap refused it): the fresh one, or a
  // shared placeholder after a refusal, which the compile then reports.
  TacAddr* Owned(TacAddr* operand);

  SimpleVector<TacAddr*> owned;
  IntMap<TacAddr*> integerLiterals;
  StringMapCase<TacAddr*> stringLiterals;
};

// The six shared operands: made once per process by InitParserGlobals, never destroyed, compared
// by identity.
extern TacAddr* gTacZero;       // Integer 0
extern TacAddr* gTacOne;        // Integer 1
extern TacAddr* gTacTrue;       // Boolean 1
extern TacAddr* gTacFalse;      // Boolean 0
extern TacAddr* gTacFloatZero;  // Double 0.0
extern TacAddr* nilTacAddr;     // value 0 of NullType: fills every operand position not used

#endif
