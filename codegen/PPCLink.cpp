#include "codegen/PPCLink.h"

#include <new>
#include <string.h>

#include "foundation/IntMap.h"

namespace {

// The stub "%__glink." + name: lwz r12,slot(r2); stw r2,20(r1); lwz r0,0(r12); lwz r2,4(r12);
// mtctr r0; bctr.
const uint32_t kStubWords[] = {0x81820000, 0x90410014, 0x800C0000, 0x804C0004, 0x7C0903A6, 0x4E800420};
constexpr uint32_t kReloadR2 = 0x80410014;  // lwz r2,20(r1)
constexpr uint32_t kNop = 0x60000000;
constexpr int kMaxFieldOffset = 32767;     // a 16-bit displacement is signed
constexpr int kOpLwz = 32, kOpLis = 15, kOpOri = 24, kOpAddi = 14, kOpX = 31;
constexpr int kXoAdd = 266, kXoLwzx = 23;

int Primary(uint32_t w) { return int(w >> 26); }
int ExtendedX(uint32_t w) { return int((w >> 1) & 0x3FF); }

bool IsStubName(const string& name) {
  const long n = sizeof(kStubPrefix) - 1;
  return name.Length() >= n && strncmp(name.CString(), kStubPrefix, n) == 0;
}

void PutBig32(char* p, uint32_t v) {
  p[0] = char(v >> 24);
  p[1] = char(v >> 16);
  p[2] = char(v >> 8);
  p[3] = char(v);
}

class Linker {
 public:
  Linker(Ref<CodeModule> module, RuntimeFunctionTable* table, uint32_t code, uint32_t data, PPCLinkedCode* out)
      : mModule(module), mTable(table), mCodeAddress(code), mDataAddress(data), mOut(out), mDataSize(0) {}

  bool Run();

 private:
  bool IsOwnFunction(const string& name) const {
    unsigned int off;
    return mOut->functionOffsets.GetEntry(name, off) && !IsStubName(name);
  }
  // False when the heap refused a slot's record.
  [[nodiscard]] bool Layout();
  bool Patch();
  bool PatchFunctionPointer(unsigned long i, const Import& im);
  bool PatchString(const Import& im);
  // The low 16 bits of the word at field.
  void SetLow(int field, uint32_t half) {
    Ref<FunctionBlock>& c = mOut->code;
    c->Set32(field, (c->Get32(field) & 0xFFFF0000) | (half & 0xFFFF));
  }
  bool SetNear(int field, unsigned long offset) {
    if (offset > unsigned(kMaxFieldOffset)) return false;  // truncated, it would address another slot
    SetLow(field, uint32_t(offset));
    return true;
  }
  void SetHalfOf(int field, uint32_t value) {
    SetLow(field, Primary(mOut->code->Get32(field)) == kOpLis ? value >> 16 : value & 0xFFFF);
  }
  bool TableAddress(const string& name, uint32_t& address) const;
  bool StubFor(const string& name, unsigned int& offset);
  uint32_t FunctionAddress(const string& name) const;
  uint32_t StoragePointer(const string& text) const;

  Ref<CodeModule> mModule;
  RuntimeFunctionTable* mTable;
  uint32_t mCodeAddress;
  uint32_t mDataAddress;
  PPCLinkedCode* mOut;
  unsigned long mDataSize;
  StringMapCase<unsigned long> mLiteralIndex;   // text -> index in the literal list
  SimpleVector<unsigned long> mLiteralOffsets;  // by literal index: the slot's offset
  StringMap<unsigned long> mPointerSlots;
  SimpleVector<string> mPointerNames;  // in slot order
};

// The stub's offset, appended on first use; its slot load is patched later in the same walk.
bool Linker::StubFor(const string& name, unsigned int& offset) {
  Ref<FunctionBlock>& c = mOut->code;
  string prefix, stub;
  if (!TextFrom(kStubPrefix, prefix) || !JoinText(prefix, name, stub)) return false;
  if (mOut->functionOffsets.GetEntry(stub, offset)) return true;
  offset = c->Length();
  if (!mOut->functionOffsets.AddEntry(stub, offset)) return false;
  if (!c->MarkImport(Import::kImportPPCFunctionPointerLo, name, 0)) return false;
  for (uint32_t word : kStubWords) c->Append32(word);
  return c->Length() == offset + kPPCStubSize;
}

bool Linker::TableAddress(const string& name, uint32_t& address) const {
  void* p = nullptr;
  if (!(mTable && (mTable->GetEntry(name, p) || mTable->GetEntry(string(kUnboundRoutineKey), p))))
    return false;
  address = uint32_t(uintptr_t(p));
  return true;
}

uint32_t Linker::FunctionAddress(const string& name) const {
  unsigned int off = 0;
  mOut->functionOffsets.GetEntry(name, off);
  return mCodeAddress + off;
}

uint32_t Linker::StoragePointer(const string& text) const {
  unsigned long i = 0;
  mLiteralIndex.GetEntry(text, i);
  return uint32_t(uintptr_t(mOut->literals[i].Storage()));
}

bool Linker::Layout() {
  const SimpleVector<Import>& list = mOut->code->Imports();
  for (unsigned long i = 0; i < list.size(); ++i) {
    const Import& im = list[i];
    switch (im.type) {
      case Import::kImportPPCGlobal:
        if (!mOut->globalOffsets.HasEntry(im.name)) {
          unsigned int size = 4;
          mModule->Globals().GetEntry(im.name, size);
          if (!mOut->globalOffsets.AddEntry(im.name, mDataSize)) return false;
          mDataSize += size;
        }
        break;
      case Import::kImportPPCStringLo:
      case Import::kImportPPCStringHi:
        if (!mLiteralIndex.HasEntry(im.name)) {
          if (!mLiteralIndex.AddEntry(im.name, mOut->literals.size()) ||
              !mLiteralOffsets.push_back(mDataSize) || !mOut->literals.push_back(im.name))
            return false;
          mDataSize += 4;
        }
        break;
      case Import::kImportPPCCall:
        if (!IsOwnFunction(im.name) && !mPointerSlots.HasEntry(im.name)) {
          if (!mPointerSlots.AddEntry(im.name, mDataSize) || !mPointerNames.push_back(im.name)) return false;
          mDataSize += 4;
        }
        break;
      case Import::kImportPPCFunctionPointerLo:
      case Import::kImportPPCFunctionPointerHi:
      case Import::kImportPPCFunctionPointerAdd:
        if (!mPointerSlots.HasEntry(im.name)) {
          if (!mPointerSlots.AddEntry(im.name, mDataSize) || !mPointerNames.push_back(im.name)) return false;
          mDataSize += 8;
        }
        break;
      default:
        break;
    }
  }
  return true;
}

// A FuncPtr is la (near TOC), lis/ori/add (far TOC) or lis/ori (self-relative, an address).
bool Linker::PatchFunctionPointer(unsigned long i, const Import& im) {
  Ref<FunctionBlock>& c = mOut->code;
  const bool own = IsOwnFunction(im.name);
  unsigned long slot = 0;
  mPointerSlots.GetEntry(im.name, slot);
  const uint32_t w = c->Get32(im.offset);
  if (im.type == Import::kImportPPCFunctionPointerAdd) {
    // the pair gave the slot's offset: the descriptor's address, or for another name the value
    // held in its slot
    if (!own) c->Set32(im.offset, (w & ~(0x3FFu << 1)) | uint32_t(kXoLwzx) << 1);
    return true;
  }
  if (Primary(w) == kOpAddi) {
    if (!own) c->Set32(im.offset, (w & 0x03FFFFFF) | 0x80000000);  // la becomes lwz of the slot
    return SetNear(im.offset, slot);
  }
  // a pair: far TOC when an add follows it
  const SimpleVector<Import>& list = c->Imports();
  const int addAt = im.offset + (Primary(w) == kOpLis ? 8 : 4);
  bool far = false;
  for (unsigned long k = i + 1; k < list.size() && k <= i + 2; ++k)
    if (list[k].type == Import::kImportPPCFunctionPointerAdd && list[k].offset == addAt) far = true;
  uint32_t value = uint32_t(slot);
  if (!far) {
    // a plain code address: another name's stub switches r2 and calls through its descriptor
    unsigned int stub = 0;
    if (own) value = FunctionAddress(im.name);
    else if (StubFor(im.name, stub)) value = mCodeAddress + stub;
    else return false;
  }
  SetHalfOf(im.offset, value);
  return true;
}

// A literal is lwz reg,slot(r2) (near), or lis/ori then lwzx (far TOC: the slot's offset) or add
// (self-relative: the pointer's distance from the data base).
bool Linker::PatchString(const Import& im) {
  Ref<FunctionBlock>& c = mOut->code;
  unsigned long index = 0;
  mLiteralIndex.GetEntry(im.name, index);
  const unsigned long slot = mLiteralOffsets[index];
  const uint32_t w = c->Get32(im.offset);
  if (Primary(w) == kOpLwz) return SetNear(im.offset, slot);
  const uint32_t user = c->Get32(im.offset + (Primary(w) == kOpLis ? 8 : 4));
  uint32_t value = uint32_t(slot);
  if (Primary(user) == kOpX && ExtendedX(user) == kXoAdd) value = StoragePointer(im.name) - mDataAddress;
  SetHalfOf(im.offset, value);
  return true;
}

bool Linker::Patch() {
  Ref<FunctionBlock>& c = mOut->code;
  int anchor = 0;
  // Stubs add imports to the end of the list; they are patched in this same walk.
  for (unsigned long i = 0; i < c->Imports().size(); ++i) {
    const Import im = c->Imports()[i];  // a copy: appending a stub may move the list
    switch (im.type) {
      case Import::kImportPPCCall:
      case Import::kImportCall: {
        unsigned int target = 0;
        const bool own = IsOwnFunction(im.name);
        if (!own) {
          if (!StubFor(im.name, target)) return false;
        } else {
          mOut->functionOffsets.GetEntry(im.name, target);
        }
        c->Set32(im.offset, c->Get32(im.offset) | (uint32_t(target - im.offset) & 0x03FFFFFC));
        // the callee keeps the module's r2: nothing to reload
        const int next = im.offset + 4;
        if (own && !(im.name == string(kPtrGlueName)) && uint32_t(next + 4) <= c->Length() &&
            c->Get32(next) == kReloadR2)
          c->Set32(next, kNop);
        break;
      }
      case Import::kImportPPCGlobal: {
        unsigned long off = 0;
        mOut->globalOffsets.GetEntry(im.name, off);
        if (!SetNear(im.offset, off)) return false;
        break;
      }
      case Import::kImportPPCFunctionPointerLo:
      case Import::kImportPPCFunctionPointerHi:
      case Import::kImportPPCFunctionPointerAdd:
        if (IsStubName(im.name)) break;
        if (c->Get32(im.offset) == kStubWords[0]) {  // a stub's slot load
          unsigned long slot = 0;
          mPointerSlots.GetEntry(im.name, slot);
          if (!SetNear(im.offset, slot)) return false;
          break;
        }
        if (!PatchFunctionPointer(i, im)) return false;
        break;
      case Import::kImportPPCStringLo:
      case Import::kImportPPCStringHi:
        if (!PatchString(im)) return false;
        break;
      case Import::kImportPPCTocAnchor:
        anchor = im.offset;
        break;
      case Import::kImportPPCTocOffsetHi:
      case Import::kImportPPCTocOffsetLo:
        // mflr word's address + the pair = the data base
        SetHalfOf(im.offset, mDataAddress - (mCodeAddress + uint32_t(anchor)));
        break;
      default:
        break;
    }
  }
  return true;
}

bool Linker::Run() {
  if (!PrepareCodeModule(mModule)) return false;
  mOut->code = MergeModuleFunctions(mModule, &mOut->functionOffsets);
  if (!mOut->code) return false;
  if (!Layout()) return false;
  mOut->data = new (std::nothrow) char[mDataSize ? mDataSize : 1]();
  if (!mOut->data) return false;
  mOut->dataSize = mDataSize;
  if (!Patch()) return false;
  for (unsigned long i = 0; i < mOut->literals.size(); ++i)
    PutBig32(mOut->data + mLiteralOffsets[i], uint32_t(uintptr_t(mOut->literals[i].Storage())));
  for (unsigned long i = 0; i < mPointerNames.size(); ++i) {
    const string& name = mPointerNames[i];
    unsigned long slot = 0;
    mPointerSlots.GetEntry(name, slot);
    if (IsOwnFunction(name)) {
      PutBig32(mOut->data + slot, FunctionAddress(name));
      PutBig32(mOut->data + slot + 4, mDataAddress);
    } else {
      uint32_t address;
      if (!TableAddress(name, address)) return false;
      PutBig32(mOut->data + slot, address);
    }
  }
  return true;
}

}  // namespace

bool LinkPowerPC(Ref<CodeModule> module, RuntimeFunctionTable* table, uint32_t codeAddress,
                 uint32_t dataAddress, PPCLinkedCode* out) {
  if (!module || module->GetFamily() != CodeModule::kPowerPCFamily || module->CountFunctions() == 0 || !out)
    return false;
  Linker linker(module, table, codeAddress, dataAddress, out);
  if (linker.Run()) return true;
  out->code = Ref<FunctionBlock>();
  delete[] out->data;
  out->data = nullptr;
  out->dataSize = 0;
  return false;
}
