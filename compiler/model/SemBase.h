// Semantic values: what the lexer hands the parser and what grammar actions hand one another,
// always through Ref<SemBase> handles. An empty handle is the null value.
#ifndef VQ_COMPILER_MODEL_SEMBASE_H
#define VQ_COMPILER_MODEL_SEMBASE_H

#include <stdint.h>

#include "compiler/model/InterRep.h"
#include "compiler/model/SymbolUtilities.h"
#include "compiler/model/datatypes.h"
#include "foundation/Ref.h"
#include "foundation/SimpleVector.h"
#include "foundation/string.h"

// The lexer's line (from 0) of the token scanned last; every value starts there.
int current_line();

// Class tags: four ASCII characters, the first in the most significant byte. Nothing reads them;
// they name a value in a memory dump.
constexpr uint32_t SemTag(char a, char b, char c, char d) {
  return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
         uint32_t(uint8_t(d));
}

// The temporaries of a code value, in the order its code was joined. Joining takes the longer
// list's storage and moves only the shorter list's ids, to either end: the front half is kept
// reversed, so putting ids in front costs no more than putting them behind, and a long a+a+...
// chain stays linear however the two sides compare.
class TemporaryList {
 public:
  unsigned long size() const { return front.size() + back.size(); }
  SymbolID operator[](unsigned long i) const {
    unsigned long n = front.size();
    return i < n ? front[n - 1 - i] : back[i - n];
  }
  // False when the heap refused the room (the refusal hook has failed the compile).
  [[nodiscard]] bool push_back(SymbolID id);
  // Moves every id of other behind this list's, in order; other ends empty. False when the heap
  // refused: ids are then lost, and the compile has failed.
  bool TakeFrom(TemporaryList& other);
  void deleteAll() {
    front.deleteAll();
    back.deleteAll();
  }

 private:
  bool PutInFront(TemporaryList const& other);  // other's ids, in order, before this list's

  SimpleVector<SymbolID> front;  // reversed: front[0] is the last id before back[0]
  SimpleVector<SymbolID> back;
};

class SemBase;

// A new value bound to its handle; null when the heap refused the value or its handle's record
// (the refusal hook has failed the compile).
template <class T>
T* BindTo(Ref<SemBase>& handle, T* value) {
  if (!value) return nullptr;
  handle.BindNewObject(value);  // which deletes the value when its record is refused
  return handle ? value : nullptr;
}

// The base class doubles as the empty value. Operations that a kind does not support call the
// silent Error hook and return an empty result: misuse of a value kind is not reported.
class SemBase : public SmallBlockObject {
 public:
  static Ref<SemBase> New();
  virtual ~SemBase();

  virtual string toString() const;
  virtual bool IsList();
  virtual bool IsSymbol();
  virtual bool IsIdentifier();
  virtual bool IsConstant();
  virtual void Append(Ref<SemBase> other);
  virtual Ref<SemBase> GetContents();
  virtual Ref<SemBase> GetNext();
  virtual Ref<SemBase> Clone();
  virtual TacBlock* Code();
  virtual void AddLine(TacOpcode op, TacAddr const* a, TacAddr const* b, TacAddr const* c);
  virtual Ref<SemBase> NewTemp(IRDataType const& type, SourceLocation const* location);
  virtual TemporaryList* Temporaries();
  virtual void SetType(IRDataType type);
  virtual IRDataType GetType();
  virtual IRValue GetValue();
  virtual TacAddr const* GetAddr();

  SourceLocation const& Location() const { return location; }
  void IncludeLocation(SourceLocation const& other);
  void SetType(Ref<SemBase> other);
  void Error(char const* message);

 protected:
  explicit SemBase(uint32_t tag);

  uint32_t tag;
  SourceLocation location;
  Ref<SemBase> next;  // the following item when chained in a list

  friend class SemList;
  friend class SemCode;
};

class SemIdentifier : public SemBase {
 public:
  static Ref<SemBase> New(string name);
  static Ref<SemBase> New(string name, SourceLocation const& location);

  string toString() const override;
  bool IsIdentifier() override;
  Ref<SemBase> Clone() override;  // drops the declared type
  using SemBase::SetType;
  void SetType(IRDataType type) override;
  IRDataType GetType() override;

 protected:
  SemIdentifier();

  IRDataType declaredType;
  string name;
};

class SemValue : public SemBase {
 public:
  // The location is copied when given; else the value lies at the current line.
  static Ref<SemBase> New(TacAddr const* addr, SourceLocation const* location);

  string toString() const override;
  bool IsSymbol() override;
  bool IsConstant() override;
  Ref<SemBase> Clone() override;
  using SemBase::SetType;
  void SetType(IRDataType type) override;  // prohibited: the operand's type stands
  IRDataType GetType() override;
  IRValue GetValue() override;
  TacAddr const* GetAddr() override;

 protected:
  SemValue();

  TacAddr const* addr;  // not owned
};

class SemList : public SemBase {
 public:
  // Lies at the current line, not at the item's location.
  static Ref<SemBase> New(Ref<SemBase> item);

  string toString() const override;
  bool IsList() override;
  void Append(Ref<SemBase> item) override;
  Ref<SemBase> GetContents() override;
  Ref<SemBase> Clone() override;
  using SemBase::SetType;
  void SetType(IRDataType type) override;

 protected:
  SemList();

  Ref<SemBase> head;
  Ref<SemBase> tail;
};

class SemCode : public SemBase {
 public:
  // With a type other than the empty one, the result is a new temporary of that type.
  static Ref<SemBase> New(IRDataType const& type, SourceLocation const* location);
  // Empty code whose result is the given value; no temporary is made.
  static Ref<SemBase> NewValueWrapper(Ref<SemBase> value, SourceLocation const* location);

  string toString() const override;
  void Append(Ref<SemBase> other) override;
  Ref<SemBase> Clone() override;
  TacBlock* Code() override;
  void AddLine(TacOpcode op, TacAddr const* a, TacAddr const* b, TacAddr const* c) override;
  Ref<SemBase> NewTemp(IRDataType const& type, SourceLocation const* location) override;
  TemporaryList* Temporaries() override;
  IRDataType GetType() override;
  TacAddr const* GetAddr() override;

  Ref<SemBase> Result() const { return value; }

 protected:
  SemCode();

  TacBlock code;
  Ref<SemBase> value;                // the result, usually a SemValue; empty without one
  TemporaryList temporaries;  // ids into a symbol table, not owned
};

// Joining values; when a is the target it is changed in place.
Ref<SemBase> ConcatCode(Ref<SemBase> a, Ref<SemBase> b);
Ref<SemBase> ConcatList(Ref<SemBase> a, Ref<SemBase> b);
// As ConcatList, but a code value is a target too (taking only the code of b's first item).
Ref<SemBase> ConcatSemBase(Ref<SemBase> a, Ref<SemBase> b);

#endif
