#pragma once

// The mini-linker: one compile's CodeModule becomes RunReadyCode, a single block of machine code in
// executable memory with a zeroed data area for the globals. Calls between the module's own
// functions are direct; every other call goes through one small stub per name whose target the
// runtime function table gives.

#include "codegen/ExecutableMemory.h"
#include "codegen/codestorage.h"
#include "compiler/model/Intrinsics.h"  // kUnboundRoutineKey, the row every name the table lacks gets
#include "foundation/Ref.h"
#include "foundation/SimpleVector.h"
#include "foundation/string.h"
#include "foundation/stringmap.h"

class VqScriptCorrespondent;

// Link name -> entry point, keys ignoring case.
typedef StringMap<void*> RuntimeFunctionTable;

// Stub "%__glink." + name: jmp rel32 to the routine. The stack is the generated caller's, so its
// return address is what the callee returns to and the frame walk reads. A jump, not push and ret:
// a ret that no call matched throws the processor's return prediction off for the callee's own
// return and every return after it, which cost more than the routine on every loop pass and call.
constexpr char kStubPrefix[] = "%__glink.";
constexpr unsigned kStubSize = 5;

// The runtime's set-up around each run, filled by the engine. Runs nest (a script can call a host
// routine that runs a script), so Enter saves what it replaces and Leave puts it back instead of
// clearing the runtime.
class RunBracket {
 public:
  // Before the entry: save the runtime's per-run state, initialise it and install the
  // correspondent. The answer is handed to the matching LeaveRun.
  virtual void* EnterRun(VqScriptCorrespondent* correspondent) = 0;
  // After the entry returns: end the runtime and restore what EnterRun saved.
  virtual void LeaveRun(void* saved) = 0;

 protected:
  ~RunBracket() {}
};

// A handler site of the merged block, in the form RegisterGeneratedCode takes.
uint32_t RegisteredSite(const HandlerSite& site);

// The process's bracket; nil leaves runs unbracketed (tests of the linker alone).
void SetRunBracket(RunBracket* bracket);
RunBracket* GetRunBracket();

class RunReadyCode {
 public:
  // Takes over the data area (array new), shares the code block and copies the literal list.
  RunReadyCode(Ref<FunctionBlock> code, char* data, int size, SimpleVector<string> const& literals);
  virtual ~RunReadyCode();
  RunReadyCode(const RunReadyCode&) = delete;
  RunReadyCode& operator=(const RunReadyCode&) = delete;

  // Runs the program once inside the run bracket; every run starts from the data area's values as
  // they were before it. False when there is nothing executable or no room to save the data area.
  bool Run(VqScriptCorrespondent* correspondent);

  // The linked block as patched; its copy in executable memory is what runs.
  Ref<FunctionBlock> Code() const { return mCode; }
  char* Entry() const { return mMemory.IsExecutable() ? mMemory.Address() : nullptr; }
  char* Data() const { return mData; }
  int DataSize() const { return mDataSize; }
  const SimpleVector<string>& Literals() const { return mLiterals; }
  const ExecutableMemory& Memory() const { return mMemory; }

 private:
  friend RunReadyCode* MiniLink(Ref<CodeModule> module, RuntimeFunctionTable* table);

  char* mData;
  int mDataSize;
  Ref<FunctionBlock> mCode;
  // Holding them keeps alive the storage the code points to.
  SimpleVector<string> mLiterals;
  ExecutableMemory mMemory;
};

// Links the module against the table (only read). The caller owns the result. Nil for a module that
// is not IA-32 or has no function, when executable memory cannot be had, or when a name must go to
// the unbound row and the table has none: code that would jump into garbage is never returned.
RunReadyCode* MiniLink(Ref<CodeModule> module, RuntimeFunctionTable* table);

// PowerPC: appends "%__ptr_glue" (once); nothing to add for IA-32. False when the heap refused
// the glue.
[[nodiscard]] bool PrepareCodeModule(Ref<CodeModule> module);

// A new block holding every function of the module in order with their imports, no padding; each
// function's offset is recorded under its name.
Ref<FunctionBlock> MergeModuleFunctions(Ref<CodeModule> module, StringMap<unsigned int>* offsets);
