#include "codegen/minilinker.h"

#include "codegen/CGPPC.h"
#include "runtime/GeneratedCodeRanges.h"

#include <new>
#include <stdint.h>
#include <string.h>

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

}  // namespace

uint32_t RegisteredSite(const HandlerSite& site) {
  return uint32_t(site.offset) << kSiteKindBits | site.kind;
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

namespace {

// Where the globals and literals go, in order of first reference.
struct DataLayout {
  StringMap<unsigned long> globalOffsets;
  StringMapCase<unsigned long> literalSlots;
  SimpleVector<string> literals;
  unsigned long dataSize = 0;
};

// Places the globals and literals. False when a table refused an entry.
bool PlaceData(Ref<CodeModule> module, Ref<FunctionBlock> merged, DataLayout* layout) {
  for (unsigned long i = 0; i < merged->Imports().size(); ++i) {
    const Import& im = merged->Imports()[i];
    switch (im.type) {
      case Import::kImportGlobal:
        if (!layout->globalOffsets.HasEntry(im.name)) {
          unsigned int size = kDefaultGlobalSize;
          module->Globals().GetEntry(im.name, size);
          if (!layout->globalOffsets.AddEntry(im.name, layout->dataSize)) return false;  // it would share slot 0
          layout->dataSize += size;
        }
        break;
      case Import::kImportStringLiteral:
        if (!layout->literalSlots.HasEntry(im.name)) {
          if (!layout->literalSlots.AddEntry(im.name, layout->literals.size()) ||
              !layout->literals.push_back(im.name))
            return false;
        }
        break;
      default:
        break;
    }
  }
  return true;
}

// Appends one stub behind the functions for each external call name, in order of first call: a
// jump whose target field is a function-address import of the name, patched with the rest. The
// stubs are entered under their own names among the functions, and by the name they stand for in
// stubs.
bool BuildStubs(Ref<FunctionBlock> merged, StringMap<unsigned int>* functionOffsets,
                StringMap<unsigned int>* stubs) {
  // The stubs' own imports, appended here, are no calls.
  const unsigned long importCount = merged->Imports().size();
  for (unsigned long i = 0; i < importCount; ++i) {
    const Import im = merged->Imports()[i];  // a copy: appending a stub may move the list
    if (im.type != Import::kImportCall || functionOffsets->HasEntry(im.name) ||
        stubs->HasEntry(im.name))
      continue;
    // A text the heap refused would name every such stub alike.
    string prefix, stub;
    if (!TextFrom(kStubPrefix, prefix) || !JoinText(prefix, im.name, stub)) return false;
    unsigned int target = 0;
    if (!functionOffsets->GetEntry(stub, target)) {
      target = merged->Length();
      // An unpatched stub would jump to the next one, a short one into what follows it.
      if (!functionOffsets->AddEntry(stub, target) ||
          !merged->MarkImport(Import::kImportFunctionAddress, im.name, 1))
        return false;
      merged->Append8(kJumpRel32);
      merged->Append32(0);
      if (merged->Length() != target + kStubSize) return false;
    }
    if (!stubs->AddEntry(im.name, target)) return false;
  }
  return true;
}

// Fills every import field of the code and its stubs, for code that will run at base.
bool PatchImports(Ref<FunctionBlock> merged, unsigned int functionsEnd,
                  const StringMap<unsigned int>& functionOffsets,
                  const StringMap<unsigned int>& stubs, const DataLayout& layout,
                  char* data, const SimpleVector<string>& literals, RuntimeFunctionTable* table,
                  char* base) {
  void* unbound = nullptr;
  const bool haveUnbound = table && table->GetEntry(string(kUnboundRoutineKey), unbound);
  for (unsigned long i = 0; i < merged->Imports().size(); ++i) {
    const Import& im = merged->Imports()[i];
    const int field = im.offset;
    switch (im.type) {
      case Import::kImportCall: {
        unsigned int target = 0;
        if (!functionOffsets.GetEntry(im.name, target) && !stubs.GetEntry(im.name, target))
          return false;
        merged->Set32(field, target - (field + 4));
        break;
      }
      case Import::kImportGlobal: {
        unsigned long off = 0;
        layout.globalOffsets.GetEntry(im.name, off);
        merged->Set32(field, uint32_t(uintptr_t(data + off)));
        break;
      }
      case Import::kImportFunctionAddress: {
        unsigned int own = 0;
        if (functionOffsets.GetEntry(im.name, own) && !IsStubName(im.name)) {
          merged->Set32(field, uint32_t(uintptr_t(base + own)));
          break;
        }
        void* address = nullptr;
        if (!(table && table->GetEntry(im.name, address))) {
          // Neither a script function nor a table row: a call through this field would jump into
          // garbage, so it reaches the raiser instead.
          if (!haveUnbound) return false;
          address = unbound;
        }
        // A stub's jump is relative; a 32-bit displacement wraps around, so it reaches every
        // address.
        if (unsigned(field) >= functionsEnd)
          merged->Set32(field, uint32_t(uintptr_t(address)) - uint32_t(uintptr_t(base + field + 4)));
        else
          merged->Set32(field, uint32_t(uintptr_t(address)));
        break;
      }
      case Import::kImportStringLiteral: {
        unsigned long slot = 0;
        layout.literalSlots.GetEntry(im.name, slot);
        merged->Set32(field, uint32_t(uintptr_t(literals[slot].Storage())));
        break;
      }
      default:
        break;
    }
  }
  return true;
}

// Registers the code at base with its functions' ends and the handler sites the generator
// recorded (the merge moved them with their functions): the handler search inside the code stops
// exactly at those and never passes a function's end. False for code it could not search soundly
// (a site lost to memory, a list the runtime refuses).
bool RegisterCode(Ref<CodeModule> module, Ref<FunctionBlock> merged, char* base,
                  unsigned int functionsEnd) {
  SimpleVector<uint32_t> ends;
  uint32_t at = 0;
  for (unsigned long i = 0; i < module->CountFunctions(); ++i) {
    const uint32_t length = module->GetFunction(i)->Length();
    if (length == 0) continue;
    at += length;
    if (!ends.push_back(at)) return false;
  }
  // The merge checked that every function's sites came along.
  const SimpleVector<HandlerSite>& sites = merged->HandlerSites();
  const unsigned long siteCount = sites.size();
  SimpleVector<uint32_t> packed;
  for (unsigned long i = 0; i < siteCount; ++i)
    if (!packed.push_back(RegisteredSite(sites[i]))) return false;
  return ends.size() != 0 && ends[ends.size() - 1] == functionsEnd &&
         RegisterGeneratedCode(reinterpret_cast<uint8_t const*>(base), &ends[0],
                               uint32_t(ends.size()), siteCount ? &packed[0] : nullptr,
                               uint32_t(siteCount));
}

}  // namespace

RunReadyCode* MiniLink(Ref<CodeModule> module, RuntimeFunctionTable* table) {
  if (!module || module->GetFamily() != CodeModule::kIA32Family || module->CountFunctions() == 0)
    return nullptr;
  if (!PrepareCodeModule(module)) return nullptr;

  StringMap<unsigned int> functionOffsets;
  Ref<FunctionBlock> merged = MergeModuleFunctions(module, &functionOffsets);
  if (!merged) return nullptr;
  const unsigned int functionsEnd = merged->Length();

  // The stubs go behind the functions before anything is placed, so the code's size is known.
  StringMap<unsigned int> stubs;
  if (!BuildStubs(merged, &functionOffsets, &stubs)) return nullptr;
  const unsigned long codeSize = merged->Length();
  DataLayout layout;
  if (!PlaceData(module, merged, &layout)) return nullptr;
  char* data = nullptr;
  if (layout.dataSize > 0) {
    data = new (std::nothrow) char[layout.dataSize]();
    if (!data) return nullptr;
  }
  RunReadyCode* ready =
      new (std::nothrow) RunReadyCode(merged, data, int(layout.dataSize), layout.literals);
  if (!ready) {
    delete[] data;
    return nullptr;
  }
  // A refused copy of the literals, or no memory for the code.
  if (ready->mLiterals.size() != layout.literals.size() || !ready->mMemory.Reserve(codeSize)) {
    delete ready;
    return nullptr;
  }

  char* base = ready->mMemory.Address();
  if (!PatchImports(merged, functionsEnd, functionOffsets, stubs, layout, data, ready->mLiterals,
                    table, base)) {
    delete ready;
    return nullptr;
  }
  memcpy(base, merged->Buffer(), codeSize);
  if (!ready->mMemory.MakeExecutable() || !RegisterCode(module, merged, base, functionsEnd)) {
    delete ready;
    return nullptr;
  }
  return ready;
}
