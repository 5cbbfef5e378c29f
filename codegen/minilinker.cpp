#include "codegen/minilinker.h"

#include "codegen/CGPPC.h"
#include "runtime/GeneratedCodeRanges.h"

#include <new>
#include <stdint.h>
#include <string.h>

const char kUnboundRoutineKey[] = "%__unbound";

namespace {

RunBracket* sRunBracket = nullptr;

constexpr uint8_t kJumpRel32 = 0xE9;
// A global the module does not size is taken as Integer-sized; the generator records every global
// it addresses, so only a malformed module gets here.
constexpr unsigned int kDefaultGlobalSize = 4;

bool IsStubName(const string& name) {
  const long n = sizeof(kStubPrefix) - 1;
  return name.Length() >= n && strncmp(name.CString(), kStubPrefix, n) == 0;
}

// An own function's address field, written once no stub can move the block any more.
struct OwnAddress {
  int field;
  unsigned int function;
};

// A stub's jump field, relative to where the code will run, so written once that place is known.
struct StubJump {
  int field;
  void* target;
};

}  // namespace

uint32_t RegisteredSite(const HandlerSite& site, uint32_t base) {
  uint32_t kind = kSiteHandlerBlock;
  if (site.kind == HandlerSite::kTryBegin) kind = kSiteTryBegin;
  else if (site.kind == HandlerSite::kTryEnd) kind = kSiteTryEnd;
  return (base + uint32_t(site.offset)) << kSiteKindBits | kind;
}

void SetRunBracket(RunBracket* bracket) { sRunBracket = bracket; }
RunBracket* GetRunBracket() { return sRunBracket; }

RunReadyCode::RunReadyCode(Ref<FunctionBlock> code, char* data, int size,
                           SimpleVector<string> const& literals)
    : mData(data), mDataSize(size), mCode(code), mLiterals(literals) {}

RunReadyCode::~RunReadyCode() {
  UnregisterGeneratedCode(reinterpret_cast<uint8_t const*>(mMemory.Address()));
  delete[] mData;
}

bool RunReadyCode::Run(VqScriptCorrespondent* correspondent) {
  if (!mMemory.IsExecutable()) return false;
  // Saved per run, not per object: a run nested inside a run of the same code gives the outer run
  // its globals back.
  char* saved = nullptr;
  if (mDataSize > 0) {
    saved = new (std::nothrow) char[mDataSize];
    if (!saved) return false;  // running would leave the next run with this run's globals
    memcpy(saved, mData, mDataSize);
  }
  RunBracket* bracket = sRunBracket;
  void* state = bracket ? bracket->EnterRun(correspondent) : nullptr;
  typedef void (*Entry)();
  reinterpret_cast<Entry>(mMemory.Address())();
  if (bracket) bracket->LeaveRun(state);
  if (saved) {
    memcpy(mData, saved, mDataSize);
    delete[] saved;
  }
  return true;
}

bool PrepareCodeModule(Ref<CodeModule> module) {
  if (!module || module->GetFamily() != CodeModule::kPowerPCFamily) return true;
  // lwz r0,0(r12); stw r2,20(r1); mtctr r0; lwz r2,4(r12); bctr
  static const uint32_t kPtrGlue[] = {0x800C0000, 0x90410014, 0x7C0903A6, 0x804C0004, 0x4E800420};
  unsigned long n = module->CountFunctions();
  string name;
  if (!TextFrom(kPtrGlueName, name)) return false;
  if (n > 0 && module->GetFunction(n - 1)->Name() == name) return true;  // linked before
  Ref<FunctionBlock> glue = module->MakeFunctionBlock();
  if (!glue) return false;
  glue->SetName(name);
  for (uint32_t w : kPtrGlue) glue->Append32(w);
  return glue->Length() == sizeof kPtrGlue && module->AddFunction(glue);
}

Ref<FunctionBlock> MergeModuleFunctions(Ref<CodeModule> module, StringMap<unsigned int>* offsets) {
  Ref<FunctionBlock> merged = module->MakeFunctionBlock();
  if (!merged) return merged;
  for (unsigned long i = 0; i < module->CountFunctions(); ++i) {
    Ref<FunctionBlock> f = module->GetFunction(i);
    const unsigned int at = merged->Length();
    // A lost offset would send the function's callers to a stub, lost bytes or records would
    // leave fields unpatched: no block at all rather than one that runs wrongly.
    if (!offsets->AddEntry(f->Name(), at)) return Ref<FunctionBlock>();
    merged->Append(f);
    if (merged->Lost() || merged->Length() != at + f->Length()) return Ref<FunctionBlock>();
  }
  return merged;
}

RunReadyCode* MiniLink(Ref<CodeModule> module, RuntimeFunctionTable* table) {
  if (!module || module->GetFamily() != CodeModule::kIA32Family || module->CountFunctions() == 0)
    return nullptr;
  if (!PrepareCodeModule(module)) return nullptr;

  StringMap<unsigned int> functionOffsets;
  Ref<FunctionBlock> merged = MergeModuleFunctions(module, &functionOffsets);
  if (!merged) return nullptr;
  const unsigned int functionsEnd = merged->Length();

  // Data layout, in order of first reference. Distinct external call names are counted too: each
  // gets one stub, so the code's final size (and its mapping) is known before anything is patched.
  StringMap<unsigned long> globalOffsets;
  StringMapCase<unsigned long> literalSlots;
  SimpleVector<string> literals;
  StringMap<bool> stubNames;
  unsigned long dataSize = 0;
  unsigned long stubCount = 0;
  for (unsigned long i = 0; i < merged->Imports().size(); ++i) {
    const Import& im = merged->Imports()[i];
    switch (im.type) {
      case Import::kImportGlobal:
        if (!globalOffsets.HasEntry(im.name)) {
          unsigned int size = kDefaultGlobalSize;
          module->Globals().GetEntry(im.name, size);
          if (!globalOffsets.AddEntry(im.name, dataSize)) return nullptr;  // it would share slot 0
          dataSize += size;
        }
        break;
      case Import::kImportStringLiteral:
        if (!literalSlots.HasEntry(im.name)) {
          if (!literalSlots.AddEntry(im.name, literals.size()) || !literals.push_back(im.name)) return nullptr;
        }
        break;
      case Import::kImportCall:
        if (!functionOffsets.HasEntry(im.name) && !stubNames.HasEntry(im.name)) {
          if (!stubNames.AddEntry(im.name, true)) return nullptr;  // the code's size would be short
          ++stubCount;
        }
        break;
      default:
        break;
    }
  }

  char* data = nullptr;
  if (dataSize > 0) {
    data = new (std::nothrow) char[dataSize]();
    if (!data) return nullptr;
  }
  RunReadyCode* ready = new (std::nothrow) RunReadyCode(merged, data, int(dataSize), literals);
  if (!ready) {
    delete[] data;
    return nullptr;
  }
  if (ready->mLiterals.size() != literals.size()) {  // the copy was refused
    delete ready;
    return nullptr;
  }
  const unsigned long codeSize = functionsEnd + stubCount * kStubSize;
  if (!ready->mMemory.Reserve(codeSize)) {
    delete ready;
    return nullptr;
  }

  void* unbound = nullptr;
  const bool haveUnbound = table && table->GetEntry(string(kUnboundRoutineKey), unbound);
  SimpleVector<OwnAddress> ownAddresses;
  SimpleVector<StubJump> stubJumps;
  bool ok = true;
  // Stubs append imports to the list: the count is read again at every step and they are patched
  // in this same walk.
  for (unsigned long i = 0; ok && i < merged->Imports().size(); ++i) {
    const Import im = merged->Imports()[i];  // a copy: appending a stub may move the list
    const int field = im.offset;
    switch (im.type) {
      case Import::kImportCall: {
        unsigned int target = 0;
        if (!functionOffsets.GetEntry(im.name, target)) {
          string prefix, stub;
          if (!TextFrom(kStubPrefix, prefix) || !JoinText(prefix, im.name, stub)) {
            ok = false;  // a text the heap refused would name every such stub alike
            break;
          }
          if (!functionOffsets.GetEntry(stub, target)) {
            target = merged->Length();
            // An unpatched stub would jump to the next one; a lost length shows below.
            if (!functionOffsets.AddEntry(stub, target) ||
                !merged->MarkImport(Import::kImportFunctionAddress, im.name, 1)) {
              ok = false;
              break;
            }
            merged->Append8(kJumpRel32);
            merged->Append32(0);
          }
        }
        merged->Set32(field, target - (field + 4));
        break;
      }
      case Import::kImportGlobal: {
        unsigned long off = 0;
        globalOffsets.GetEntry(im.name, off);
        merged->Set32(field, uint32_t(uintptr_t(data + off)));
        break;
      }
      case Import::kImportFunctionAddress: {
        unsigned int own = 0;
        if (functionOffsets.GetEntry(im.name, own) && !IsStubName(im.name)) {
          if (!ownAddresses.push_back(OwnAddress{field, own})) ok = false;  // the field would stay 0
          break;
        }
        void* address = nullptr;
        if (!(table && table->GetEntry(im.name, address))) {
          // Neither a script function nor a table row: a call through this field would jump into
          // garbage, so it reaches the raiser instead.
          if (!haveUnbound) {
            ok = false;
            break;
          }
          address = unbound;
        }
        if (unsigned(field) >= functionsEnd) {
          if (!stubJumps.push_back(StubJump{field, address})) ok = false;
        } else
          merged->Set32(field, uint32_t(uintptr_t(address)));
        break;
      }
      case Import::kImportStringLiteral: {
        unsigned long slot = 0;
        literalSlots.GetEntry(im.name, slot);
        merged->Set32(field, uint32_t(uintptr_t(ready->mLiterals[slot].Storage())));
        break;
      }
      default:
        break;
    }
  }
  if (!ok || merged->Length() != codeSize) {
    delete ready;
    return nullptr;
  }
  // Own functions' addresses from the code's final place, now that no stub can be appended.
  char* base = ready->mMemory.Address();
  for (unsigned long i = 0; i < ownAddresses.size(); ++i)
    merged->Set32(ownAddresses[i].field, uint32_t(uintptr_t(base + ownAddresses[i].function)));
  // A 32-bit displacement wraps around, so it reaches every address.
  for (unsigned long i = 0; i < stubJumps.size(); ++i) {
    const StubJump& j = stubJumps[i];
    merged->Set32(j.field, uint32_t(uintptr_t(j.target)) - uint32_t(uintptr_t(base + j.field + 4)));
  }

  memcpy(base, merged->Buffer(), codeSize);
  if (!ready->mMemory.MakeExecutable()) {
    delete ready;
    return nullptr;
  }
  // The handler search inside the code stops exactly at the handler sites the generator recorded
  // (the merge moved them with their functions) and never passes a function's end; code it could
  // not search soundly (a site lost to memory, a list the runtime refuses) is not handed out.
  SimpleVector<uint32_t> ends;
  uint32_t at = 0;
  bool listed = true;
  for (unsigned long i = 0; i < module->CountFunctions(); ++i) {
    const uint32_t length = module->GetFunction(i)->Length();
    if (length == 0) continue;
    at += length;
    if (!ends.push_back(at)) listed = false;
  }
  // The merge checked that every function's sites came along.
  const SimpleVector<HandlerSite>& sites = merged->HandlerSites();
  const unsigned long siteCount = sites.size();
  SimpleVector<uint32_t> packed;
  for (unsigned long i = 0; listed && i < siteCount; ++i) listed = packed.push_back(RegisteredSite(sites[i], 0));
  if (!listed || ends.size() == 0 || ends[ends.size() - 1] != functionsEnd ||
      !RegisterGeneratedCode(reinterpret_cast<uint8_t const*>(base), &ends[0],
                             uint32_t(ends.size()), siteCount ? &packed[0] : nullptr,
                             uint32_t(siteCount))) {
    delete ready;
    return nullptr;
  }
  return ready;
}
