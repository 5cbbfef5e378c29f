#pragma once

// What the code generators produce and the mini-linker consumes: byte blocks with a fixed byte
// order, function blocks carrying the fields the linker fills, the module of one compile, and a
// function's table from code offsets to source lines. All are shared through Ref handles.

#include "foundation/Ref.h"
#include "foundation/SimpleVector.h"
#include "foundation/string.h"
#include "foundation/stringmap.h"
#include "runtime/HandlerSites.h"

#include <stdint.h>

class FunctionBlock;

// One field of a function block that the linker fills; the generator writes the field as 0.
class Import {
 public:
  enum Type {
    kImportPPCCall = 0,               // a bl word: displacement to the function or its stub
    kImportCall = 1,                  // rel32 of E8, one byte in
    kImportPPCGlobal = 2,             // 16-bit displacement from r2
    kImportGlobal = 3,                // absolute address of the global's slot
    kImportPPCFunctionPointerLo = 4,
    kImportPPCFunctionPointerHi = 5,
    kImportPPCFunctionPointerAdd = 6,
    kImportFunctionAddress = 7,       // imm32 of mov reg,imm32 or push imm32: a function's address
    kImportPPCStringLo = 8,
    kImportPPCStringHi = 9,
    kImportStringLiteral = 10,        // imm32: pointer to the literal's string storage
    kImportPPCTocAnchor = 11,
    kImportPPCTocOffsetLo = 12,
    kImportPPCTocOffsetHi = 13,
  };

  Import() : type(kImportPPCCall), offset(0) {}
  Import(Type type, const string& name, int offset) : type(type), name(name), offset(offset) {}
  Import(Type type, const string& name, const string& name2, int offset)
      : type(type), name(name), name2(name2), offset(offset) {}

  Type type;
  string name;   // the function's or global's link name, or the literal's text
  string name2;  // a call's library; the linker does not read it
  // Byte offset of the field: relative to the body while pending in the generator, to the start
  // of the function block (prologue included) once the function is filed.
  int offset;
};

// A handler block or Try marker that a back end wrote: the places where the runtime's handler search
// stops in linked code, recorded as they are written (the bytes of an operand can read as a marker).
struct HandlerSite {
  HandlerSite() : offset(0), kind(kSiteHandlerBlock) {}
  HandlerSite(int offset, HandlerSiteKind kind) : offset(offset), kind(kind) {}
  int offset;   // of the jump that opens the block or marker, counted as import offsets are
  HandlerSiteKind kind;
};

class DataBlock {
 public:
  explicit DataBlock(bool bigEndian);
  // A block in the byte order of the machine the compiler runs on, holding a copy of the data.
  DataBlock(void* data, int length);
  virtual ~DataBlock();
  DataBlock(const DataBlock&) = delete;
  DataBlock& operator=(const DataBlock&) = delete;

  virtual void Append(Ref<DataBlock> other);
  virtual void Append(Ref<FunctionBlock> other);  // the bytes only; the imports stay behind
  virtual void Append(char const* bytes, unsigned long count);

  uint32_t Length() const { return mLength; }
  uint32_t Capacity() const { return mCapacity; }
  uint32_t GrowthStep() const { return mGrowthStep; }
  bool BigEndian() const { return mBigEndian; }
  // Moves whenever the block grows.
  char* Buffer() const { return mBuffer; }

  // Makes room for n more bytes and counts them in the length. False, with nothing changed, when
  // memory runs out.
  bool growby(unsigned n);
  void resize(unsigned capacity);
  void SetLength(unsigned n);

  // The back ends append byte by byte: with room left an append is a store, inline.
  void Append8(uint32_t v) {
    if (mLength < mCapacity)
      mBuffer[mLength++] = char(v);
    else
      AppendGrowing(v, 1);
  }
  void Append16(uint32_t v) { AppendGrowing(v, 2); }
  void Append32(uint32_t v) {
    if (mCapacity - mLength < 4) {
      AppendGrowing(v, 4);
      return;
    }
    unsigned char* p = reinterpret_cast<unsigned char*>(mBuffer) + mLength;
    for (int k = 0; k < 4; ++k) p[mBigEndian ? 3 - k : k] = (unsigned char)(v >> (8 * k));
    mLength += 4;
  }

  // Bounds are tested against the capacity, not the length: a value that does not lie wholly
  // inside the capacity reads 0 and is not written.
  uint32_t Get8(uint32_t i) const;
  uint32_t Get16(uint32_t i) const;
  uint32_t Get32(uint32_t i) const;
  void Set8(uint32_t i, uint32_t v);
  void Set16(uint32_t i, uint32_t v);
  void Set32(uint32_t i, uint32_t v);

  // A copy of count bytes from offset, cut at the length.
  Ref<DataBlock> Get(unsigned offset, unsigned count) const;
  // Replaces the count bytes at offset by data's bytes, which may be of another length.
  void Set(unsigned offset, unsigned count, Ref<DataBlock> data);

 private:
  bool Fits(uint32_t i, uint32_t size) const { return size <= mCapacity && i <= mCapacity - size; }
  void AppendGrowing(uint32_t v, int size);
  uint32_t GetN(uint32_t i, int size) const;
  void SetN(uint32_t i, uint32_t v, int size);

  char* mBuffer;
  uint32_t mCapacity;
  uint32_t mLength;
  uint32_t mGrowthStep;
  bool mBigEndian;
};

// One function's machine code with the fields the linker fills.
class FunctionBlock : public DataBlock {
 public:
  explicit FunctionBlock(bool bigEndian) : DataBlock(bigEndian) {}

  using DataBlock::Append;
  // A function block takes no plain data: its imports could not follow the bytes.
  void Append(Ref<DataBlock> other) override;
  // Takes the other block's imports and handler sites, moved by this block's length, then its
  // bytes. An import or site the heap refused on the way makes the block Lost().
  void Append(Ref<FunctionBlock> other) override;
  bool Lost() const { return mLost; }

  // k is the field's position inside the instruction about to be appended. False when the heap
  // refused the record.
  [[nodiscard]] bool MarkImport(Import::Type type, const string& name, const string& name2, int k);
  [[nodiscard]] bool MarkImport(Import::Type type, const string& name, int k);

  SimpleVector<Import>& Imports() { return mImports; }
  const SimpleVector<Import>& Imports() const { return mImports; }

  // A site whose jump is the next byte to be appended. False, with nothing recorded, when memory
  // runs out.
  bool MarkHandlerSite(HandlerSiteKind kind);
  // In code order.
  const SimpleVector<HandlerSite>& HandlerSites() const { return mHandlerSites; }
  const string& Name() const { return mName; }
  void SetName(const string& name) { mName = name; }

 private:
  SimpleVector<Import> mImports;
  SimpleVector<HandlerSite> mHandlerSites;
  string mName;  // the link name; "% main" for the main program
  bool mLost = false;
};

// The result of one compile's code generation.
class CodeModule {
 public:
  enum Family { kUnsetFamily = 0, kPowerPCFamily = 1, kIA32Family = 2 };

  CodeModule() : mFamily(kUnsetFamily) {}

  // New empty blocks in the module's byte order; empty handles while the family is unset.
  Ref<FunctionBlock> MakeFunctionBlock() const;
  Ref<DataBlock> MakeDataBlock() const;

  Family GetFamily() const { return mFamily; }
  void SetFamily(Family family) { mFamily = family; }

  // False when the heap refused the room.
  [[nodiscard]] bool AddFunction(Ref<FunctionBlock> function) { return mFunctions.push_back(function); }
  unsigned long CountFunctions() const { return mFunctions.size(); }
  Ref<FunctionBlock> GetFunction(unsigned long i) const { return mFunctions[i]; }
  // Keeps the order of the others (the code-change cache drops functions it cannot reuse).
  void RemoveFunction(unsigned long i) {
    mFunctions.deleteIdx(i);
    // deleteIdx leaves a handle in the slot past the size; cleared, so that a dropped block
    // dies with its last real holder.
    unsigned long n = mFunctions.size();
    if (n < mFunctions.capacity()) {
      mFunctions[n] = Ref<FunctionBlock>();
      mFunctions.pop_back();
    }
  }

  // Records a global the code addresses, keeping the largest size seen for the name.
  // False when the heap refused the entry.
  bool NoteGlobal(const string& linkName, unsigned int size);
  StringMap<unsigned int>& Globals() { return mGlobals; }

 private:
  SimpleVector<Ref<FunctionBlock> > mFunctions;  // in the order they were ended, "% main" first
  StringMap<unsigned int> mGlobals;              // link name -> storage size in bytes
  Family mFamily;
};

// Code offsets of one function to source lines, in increasing offset.
class CodeOffsetToLineIndex {
 public:
  struct cotlis {
    int offset;
    int line;
  };

  // Nothing when the last entry already has this line.
  // False when the heap refused the room.
  bool AddEntry(int offset, int line);
  // The line of the last entry whose offset is not above offset; -1 when there is none.
  int LookupLine(int offset) const;

  unsigned long CountEntries() const { return mEntries.size(); }
  const cotlis& GetEntry(unsigned long i) const { return mEntries[i]; }

 private:
  SimpleVector<cotlis> mEntries;
};
