// libFuzzer target: each input is a program text compiled from scratch through the real compile
// driver with a recording delegate. Whatever the text, the compile must end in a module or in
// reported errors: a crash, a sanitizer report, a leak or a hang is a fault.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "codegen/compiler.h"
#include "compiler/model/CompilerDelegate.h"
#include "compiler/model/Intrinsics.h"

namespace {

class CountingDelegate : public CompilerDelegate {
 public:
  bool CompilerError(CompileError) override {
    ++errors;
    return false;
  }
  int errors = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The driver reads a NUL-terminated text; a NUL inside the input simply ends it early.
  char* text = static_cast<char*>(malloc(size + 1));
  if (!text) return 0;
  memcpy(text, data, size);
  text[size] = '\0';
  {
    CountingDelegate recorder;
    Compiler compiler;
    compiler.linkNames = IntrinsicFunctionNames();
    compiler.target = kTargetIA32;
    compiler.SetDelegate(&recorder);
    Ref<CodeModule> module = compiler.Compile(text);
    // A compile that reported an error must not hand out code, and one that hands out nothing
    // must have said why.
    if (module && recorder.errors > 0) abort();
    if (!module && recorder.errors == 0) abort();
  }
  free(text);
  return 0;
}
