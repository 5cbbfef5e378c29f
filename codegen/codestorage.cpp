/*
 * Stores generated code and data in growable byte blocks that read and write integers in a chosen
 * byte order. Appends go through growby, which extends the length, and resize, which moves the
 * bytes to a new buffer; a refused allocation leaves the old buffer in place. Function blocks add
 * import and handler-site records whose offsets are shifted when one block is appended to another.
 * The module picks the byte order from its processor family, and the line index maps code offsets
 * back to source lines.
 */
#include "codegen/codestorage.h"

#include <string.h>

#include <new>

namespace {

// Growth adds at least this much beyond the need once a block has grown once, doubling up to the
// maximum, so appends are amortised without more than a page of slack on a small block.
constexpr uint32_t kMinGrowAmount = 16;
// Caps the step alone: a block with a capacity of 10000 still grows by 5000, because half its
// capacity is larger.
constexpr uint32_t kMaxGrowAmount = 4096;
// A large block (a long method's code runs to megabytes) grows by this fraction of what it holds
// as well, or each 4096-byte step would copy the whole block again and appending turn quadratic.
constexpr uint32_t kLargeGrowthDivisor = 2;

// The value 1 has its only nonzero byte last on a big-endian host, so a zero first byte tells the
// two orders apart.
bool HostIsBigEndian() {
  const uint32_t probe = 1;
  return *reinterpret_cast<const unsigned char*>(&probe) == 0;
}

}  // namespace

// ---- DataBlock

DataBlock::DataBlock(bool bigEndian)
    : mBuffer(nullptr), mCapacity(0), mLength(0), mGrowthStep(0), mBigEndian(bigEndian) {}

// Copies the bytes and uses the host's byte order. Null data, a length below 1 or a refused
// allocation gives an empty block.
DataBlock::DataBlock(void* data, int length)
    : mBuffer(nullptr), mCapacity(0), mLength(0), mGrowthStep(0), mBigEndian(HostIsBigEndian()) {
  if (data && length >= 1) {
    resize(uint32_t(length));
    if (mCapacity == uint32_t(length)) {
      memcpy(mBuffer, data, uint32_t(length));
      mLength = uint32_t(length);
    }
  }
}

DataBlock::~DataBlock() { delete[] mBuffer; }

// Extends the length by n and leaves the new bytes for the caller to fill. Appending 4 bytes at a
// time to an empty block gives capacity 4, then 20 (step 16), then 52 (step 32).
bool DataBlock::growby(unsigned n) {
  // Compares by subtraction because mLength + n could wrap and pass the capacity test below.
  if (n > UINT32_MAX - mLength) return false;
  if (mLength + n > mCapacity) {
    uint32_t extra = n > mGrowthStep ? n : mGrowthStep;
    if (extra < mCapacity / kLargeGrowthDivisor) extra = mCapacity / kLargeGrowthDivisor;
    if (extra > UINT32_MAX - mCapacity) return false;
    resize(mCapacity + extra);
    // resize returns nothing, so the capacity shows whether it succeeded.
    if (mLength + n > mCapacity) return false;
    mGrowthStep *= 2;
    if (mGrowthStep < kMinGrowAmount) mGrowthStep = kMinGrowAmount;
    if (mGrowthStep > kMaxGrowAmount) mGrowthStep = kMaxGrowAmount;
  }
  mLength += n;
  return true;
}

void DataBlock::resize(unsigned capacity) {
  if (capacity == mCapacity) return;
  char* buffer = nullptr;
  if (capacity > 0) {
    // Allocated before any member changes, so a refusal loses nothing. After a success, earlier
    // pointers into the buffer are invalid.
    buffer = NewNotedArray<char>(capacity);
    if (!buffer) return;  // the block stays as it was
  }
  if (mLength > capacity) {
    mLength = capacity;
    mGrowthStep = kMinGrowAmount;
  }
  if (mLength) memcpy(buffer, mBuffer, mLength);
  delete[] mBuffer;
  mBuffer = buffer;
  mCapacity = capacity;
}

// Leaves capacity equal to length, so the next append has to reallocate. Bytes gained by
// lengthening are not written here.
void DataBlock::SetLength(unsigned n) {
  resize(n);
  if (mCapacity == n) mLength = n;
}

void DataBlock::AppendGrowing(uint32_t v, int size) {
  uint32_t at = mLength;
  // The length must grow first, since SetN ignores a write outside the block. If growth is
  // refused, the value is dropped.
  if (growby(uint32_t(size))) SetN(at, v, size);
}

void DataBlock::Append(char const* bytes, unsigned long count) {
  if (count == 0) return;
  uint32_t at = mLength;
  if (growby(count)) memcpy(mBuffer + at, bytes, count);
}

void DataBlock::Append(Ref<DataBlock> other) {
  if (!other) return;
  Append(other->Buffer(), other->Length());
}

void DataBlock::Append(Ref<FunctionBlock> other) {
  if (!other) return;
  Append(other->Buffer(), other->Length());
}

// Gathers bytes from the most significant down: little-endian bytes 34 12 give 0x12, then 0x1234.
// An out-of-range read returns 0, just like a stored zero.
uint32_t DataBlock::GetN(uint32_t i, int size) const {
  if (!Fits(i, uint32_t(size))) return 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(mBuffer) + i;
  uint32_t v = 0;
  for (int k = 0; k < size; ++k) {
    int byte = mBigEndian ? k : size - 1 - k;
    v = (v << 8) | p[byte];
  }
  return v;
}

// Writes from the least significant byte up, dropping bits above size bytes. An out-of-range write
// is ignored.
void DataBlock::SetN(uint32_t i, uint32_t v, int size) {
  if (!Fits(i, uint32_t(size))) return;
  unsigned char* p = reinterpret_cast<unsigned char*>(mBuffer) + i;
  for (int k = 0; k < size; ++k) {
    int byte = mBigEndian ? size - 1 - k : k;
    p[byte] = (unsigned char)(v >> (8 * k));
  }
}

uint32_t DataBlock::Get8(uint32_t i) const { return GetN(i, 1); }
uint32_t DataBlock::Get16(uint32_t i) const { return GetN(i, 2); }
uint32_t DataBlock::Get32(uint32_t i) const { return GetN(i, 4); }
void DataBlock::Set8(uint32_t i, uint32_t v) { SetN(i, v, 1); }
void DataBlock::Set16(uint32_t i, uint32_t v) { SetN(i, v, 2); }
void DataBlock::Set32(uint32_t i, uint32_t v) { SetN(i, v, 4); }

// Copies a range into a new block of the same byte order. A count past the end is cut short, and
// an offset at or past the end gives an empty block.
Ref<DataBlock> DataBlock::Get(unsigned offset, unsigned count) const {
  Ref<DataBlock> block;
  block.BindNewObject(NewNoted<DataBlock>(mBigEndian));
  if (!block || offset >= mLength) return block;
  if (count > mLength - offset) count = mLength - offset;
  block->Append(mBuffer + offset, count);
  return block;
}

void DataBlock::Set(unsigned offset, unsigned count, Ref<DataBlock> data) {
  if (offset > mLength) return;
  if (count > mLength - offset) count = mLength - offset;
  // Saved before resize cuts it off. Replacing 3 bytes at offset 2 of a 10-byte block with 5 bytes
  // saves 5, cuts to 2 and ends at 12.
  Ref<DataBlock> tail = Get(offset + count, mLength - offset - count);
  resize(offset);
  if (mLength != offset) return;  // out of memory: leave the block whole rather than cut
  Append(data);
  Append(tail);
}

// ---- FunctionBlock

void FunctionBlock::Append(Ref<DataBlock>) {}

void FunctionBlock::Append(Ref<FunctionBlock> other) {
  if (!other) return;
  const SimpleVector<Import>& imports = other->Imports();
  for (unsigned long i = 0; i < imports.size(); ++i) {
    Import moved = imports[i];
    // Rebases the record onto this block: with 40 bytes here, an import at 8 moves to 48.
    moved.offset += int(Length());
    if (!mImports.push_back(moved)) mLost = true;
  }
  const SimpleVector<HandlerSite>& sites = other->HandlerSites();
  for (unsigned long i = 0; i < sites.size(); ++i)
    if (!mHandlerSites.push_back(HandlerSite(sites[i].offset + int(Length()), sites[i].kind))) mLost = true;
  // The bytes go last because the loops above use Length() as the distance to shift by.
  DataBlock::Append(other->Buffer(), other->Length());
}

// Records the current end, so it must be called before the bytes it refers to are appended.
bool FunctionBlock::MarkHandlerSite(HandlerSiteKind kind) {
  return mHandlerSites.push_back(HandlerSite(int(Length()), kind));
}

// k counts from the current end: with 12 bytes present and k = 2, the record points at offset 14.
// False means the list could not grow.
bool FunctionBlock::MarkImport(Import::Type type, const string& name, const string& name2, int k) {
  return mImports.push_back(Import(type, name, name2, int(Length()) + k));
}

bool FunctionBlock::MarkImport(Import::Type type, const string& name, int k) {
  return mImports.push_back(Import(type, name, int(Length()) + k));
}

// ---- CodeModule

Ref<FunctionBlock> CodeModule::MakeFunctionBlock() const {
  Ref<FunctionBlock> block;
  // Another family, or a refused allocation, yields an empty reference that callers must test for.
  if (mFamily == kPowerPCFamily || mFamily == kIA32Family)
    block.BindNewObject(NewNoted<FunctionBlock>(mFamily == kPowerPCFamily));
  return block;
}

Ref<DataBlock> CodeModule::MakeDataBlock() const {
  Ref<DataBlock> block;
  if (mFamily == kPowerPCFamily || mFamily == kIA32Family)
    block.BindNewObject(NewNoted<DataBlock>(mFamily == kPowerPCFamily));
  return block;
}

bool CodeModule::NoteGlobal(const string& linkName, unsigned int size) {
  unsigned int known = 0;
  const bool had = mGlobals.GetEntry(linkName, known);
  // Keeps the largest size seen: after 4 and 8, a 2 changes nothing. Testing had lets a new name
  // of size 0 be recorded.
  if (had && known >= size) return true;
  return mGlobals.AddEntry(linkName, size);
}

// ---- CodeOffsetToLineIndex

bool CodeOffsetToLineIndex::AddEntry(int offset, int line) {
  unsigned long n = mEntries.size();
  if (n > 0 && mEntries[n - 1].line == line) return true;
  cotlis entry = {offset, line};
  return mEntries.push_back(entry);
}

int CodeOffsetToLineIndex::LookupLine(int offset) const {
  // Offsets never decrease, so the last entry at or below offset is found by bisection.
  unsigned long lo = 0, hi = mEntries.size();
  // Entries before lo are at or below offset and those from hi on are above it. For offsets 0, 12,
  // 20 and a lookup of 15, lo ends at 2 and entry 1 is the answer.
  while (lo < hi) {
    unsigned long mid = lo + (hi - lo) / 2;
    if (mEntries[mid].offset <= offset)
      lo = mid + 1;
    else
      hi = mid;
  }
  // -1 means that the index is empty or offset lies before its first entry.
  return lo == 0 ? -1 : mEntries[lo - 1].line;
}
