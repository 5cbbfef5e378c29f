// The engine's link takes IA-32 code only: a PowerPC module of the same program is refused with no
// runnable code, and left as it was (the PowerPC linker still takes it).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "codegen/PPCLink.h"
#include "codegen/compiler.h"
#include "codegen/minilinker.h"
#include "compiler/model/Intrinsics.h"
#include "engine/VQScriptIntrinsics.h"

namespace {

struct Errors : CompilerDelegate {
  std::vector<int> codes;
  bool CompilerError(CompileError error) override {
    codes.push_back(error.Type());
    return true;
  }
};

Ref<CodeModule> CompileFor(int target, Errors* errors) {
  Compiler compiler;
  compiler.linkNames = IntrinsicFunctionNames();
  compiler.target = target;
  compiler.SetPrefix(MakeVqScriptRuntimeDeclarations());
  compiler.SetDelegate(errors);
  return compiler.Compile("Dim s As String\ns = \"x\" + \"y\"\nPrint s\n");
}

// Each function's name, length and first bytes: what a link that changed the module would show.
std::vector<std::vector<unsigned char>> Shape(Ref<CodeModule> module) {
  std::vector<std::vector<unsigned char>> shape;
  for (unsigned long i = 0; i < module->CountFunctions(); i++) {
    Ref<FunctionBlock> f = module->GetFunction(i);
    std::vector<unsigned char> bytes(f->Name().CString(), f->Name().CString() + f->Name().Length());
    bytes.push_back(0);
    for (unsigned int j = 0; j < f->Length(); j++) bytes.push_back(f->Get8(j));
    shape.push_back(bytes);
  }
  return shape;
}

TEST(EngineLink, APowerPCModuleGetsNoRunnableCodeAndStaysAsItWas) {
  struct Case {
    int target;
    bool runnable;
  };
  const Case kCases[] = {{kTargetIA32, true}, {kTargetPowerPC, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.target);
    Errors errors;
    Ref<CodeModule> module = CompileFor(c.target, &errors);
    ASSERT_TRUE(module);
    EXPECT_TRUE(errors.codes.empty());
    std::vector<std::vector<unsigned char>> before = Shape(module);
    std::unique_ptr<RuntimeFunctionTable> table(MakeVqScriptRuntimeFunctionTable(true));
    ASSERT_TRUE(table);
    std::unique_ptr<RunReadyCode> code(MiniLink(module, table.get()));
    EXPECT_EQ(code != nullptr, c.runnable);
    if (c.runnable) continue;
    EXPECT_EQ(Shape(module), before) << "the refused link changed the module";
    PPCLinkedCode linked;
    EXPECT_TRUE(LinkPowerPC(module, table.get(), 0x20000000, 0x20800000, &linked));
  }
}

}  // namespace
