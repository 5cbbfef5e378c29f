// libFuzzer target: each input is a program text compiled from scratch through the real compile
// driver with a recording delegate. Whatever the text, the compile must end in a module or in
// reported errors: a crash, a sanitizer report, a leak or a hang is a fault. Each text is compiled
// twice: the second compile, with the compiler's first-use tables made, must leave exactly as many
// strings alive as it found (a compile holding on to its values past its end is a leak as well).
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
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

void CompileOnce(const char* text) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The driver reads a NUL-terminated text; a NUL inside the input simply ends it early.
  char* text = static_cast<char*>(malloc(size + 1));
  if (!text) return 0;
  memcpy(text, data, size);
  text[size] = '\0';
  CompileOnce(text);
  long before = stringStorage::LiveCount();
  CompileOnce(text);
  long left = stringStorage::LiveCount() - before;
  if (left != 0) {
    fprintf(stderr, "the compile left %ld string storages alive\n", left);
    abort();
  }
  free(text);
  return 0;
}
