// A compile whose heap refuses one request: the heap calls are wrapped (-Wl,--wrap) so that the
// Nth request of a compile fails, and N sweeps every request the whole compile (pre-scan, parse
// and back end) makes for a small program. Each compile ends without a crash, a sanitizer report or a leak, and
// either fails with error 93 at a line of the program or, when the refusal cost nothing, gives
// exactly the module of a compile that had all its memory.
#include <gtest/gtest.h>
#include <stddef.h>
#include <stdlib.h>

#include <new>
#include <string>
#include <vector>

#include "codegen/compiler.h"
#include "compiler/model/CompilerDelegate.h"
#include "compiler/model/Intrinsics.h"

namespace {

bool sArmed = false;
long sRequests = 0;  // counted while armed
long sFailAt = 0;    // the request that fails; 0 for none

bool Refuse() {
  if (!sArmed) return false;
  if (++sRequests != sFailAt) return false;
  if (getenv("VQ_TRAP")) __builtin_trap();  // TEMP
  return true;
}

}  // namespace

extern "C" {
void* __real_malloc(size_t n);
void* __wrap_malloc(size_t n) { return Refuse() ? nullptr : __real_malloc(n); }
// SmallBlockAllocate(size_t) and the nothrow forms of operator new and new[], by their link names
// (32-bit size_t: the 'j' in them).
void* __real__Z18SmallBlockAllocatej(size_t n);
void* __wrap__Z18SmallBlockAllocatej(size_t n) { return Refuse() ? nullptr : __real__Z18SmallBlockAllocatej(n); }
void* __real__ZnwjRKSt9nothrow_t(size_t n, std::nothrow_t const& tag);
void* __wrap__ZnwjRKSt9nothrow_t(size_t n, std::nothrow_t const& tag) {
  return Refuse() ? nullptr : __real__ZnwjRKSt9nothrow_t(n, tag);
}
void* __real__ZnajRKSt9nothrow_t(size_t n, std::nothrow_t const& tag);
void* __wrap__ZnajRKSt9nothrow_t(size_t n, std::nothrow_t const& tag) {
  return Refuse() ? nullptr : __real__ZnajRKSt9nothrow_t(n, tag);
}
}

namespace {

class Errors : public CompilerDelegate {
 public:
  bool CompilerError(CompileError error) override {
    codes.push_back(int(error.Type()));
    lines.push_back(int(error.Location().startLine));
    return false;
  }
  std::vector<int> codes;
  std::vector<int> lines;
};

// What a module is made of, without the names of temporaries (they count up across compiles).
std::string Shape(Ref<CodeModule> module) {
  std::string shape;
  for (unsigned long i = 0; i < module->CountFunctions(); ++i) {
    Ref<FunctionBlock> f = module->GetFunction(i);
    shape += f->Name().CString();
    shape += ':';
    shape.append(f->Buffer() ? f->Buffer() : "", f->Length());
    for (unsigned long k = 0; k < f->Imports().size(); ++k)
      shape += std::to_string(int(f->Imports()[k].type)) + "@" + std::to_string(f->Imports()[k].offset) + ";";
    shape += '\n';
  }
  return shape;
}

struct Outcome {
  Ref<CodeModule> module;
  Errors errors;
};

// With failAt 0, counts the compile's requests.
void CompileRefusing(const char* text, long failAt, Outcome& out) {
  Compiler compiler;
  compiler.linkNames = IntrinsicFunctionNames();
  compiler.target = kTargetIA32;
  compiler.SetDelegate(&out.errors);
  sRequests = 0;
  sFailAt = failAt;
  sArmed = true;
  out.module = compiler.Compile(text);
  sArmed = false;
}

// Classes with a property, a constructor and a destructor, inheritance, a function, loops, a
// Select, a GoTo, a Try, strings and arrays: most of what the front end and the back end make.
const char kProgram[] =
    "Class Shape\n"
    "  Dim name As String\n"
    "  Sub Constructor(n As String)\n"
    "    name = n\n"
    "  End Sub\n"
    "  Function Area() As Double\n"
    "    Return 0\n"
    "  End Function\n"
    "  Sub Destructor()\n"
    "    name = \"\"\n"
    "  End Sub\n"
    "End Class\n"
    "Class Square\n"
    "  Inherits Shape\n"
    "  Dim side As Double\n"
    "  Function Area() As Double\n"
    "    Return side * side\n"
    "  End Function\n"
    "End Class\n"
    "Function Twice(x As Integer) As Integer\n"
    "  Return x * 2\n"
    "End Function\n"
    "Dim s As Square\n"
    "Dim i, total As Integer\n"
    "Dim a(3) As String\n"
    "s = New Square(\"sq\")\n"
    "s.side = 1.5\n"
    "For i = 0 To 3\n"
    "  a(i) = \"x\" + s.name\n"
    "  total = total + Twice(i)\n"
    "Next\n"
    "Select Case total\n"
    "Case 12\n"
    "  total = 1\n"
    "Case Else\n"
    "  GoTo done\n"
    "End Select\n"
    "Try\n"
    "  total = total \\ (i - 4)\n"
    "Catch\n"
    "  total = -1\n"
    "End Try\n"
    "done:\n"
    "While total < 10\n"
    "  total = total + 1\n"
    "Wend\n";
constexpr int kProgramLines = 46;

TEST(CompileMemory, EveryRefusedRequestOfTheCompileEndsItOrCostsNothing) {
  Outcome reference;
  CompileRefusing(kProgram, 0, reference);
  ASSERT_TRUE(reference.module) << "the program itself must compile";
  ASSERT_TRUE(reference.errors.codes.empty());
  const std::string expected = Shape(reference.module);
  const long requests = sRequests;
  ASSERT_GT(requests, 1000);

  long failed = 0;
  long first = getenv("VQ_FROM") ? atol(getenv("VQ_FROM")) : 1;  // TEMP
  for (long n = first; n <= requests; ++n) {
    Outcome outcome;
    CompileRefusing(kProgram, n, outcome);
    SCOPED_TRACE("request " + std::to_string(n) + " of " + std::to_string(requests) + " refused");
    if (outcome.module) {
      // Nothing was lost: a refusal the compile got over gives the same code.
      EXPECT_TRUE(outcome.errors.codes.empty());
      // Not EXPECT_EQ: a module's bytes make a report no one can read.
      EXPECT_TRUE(Shape(outcome.module) == expected) << "the code differs";
      continue;
    }
    ++failed;
    // One report, error 93, at a line of the program (counted from 0).
    ASSERT_EQ(outcome.errors.codes.size(), 1u);
    EXPECT_EQ(outcome.errors.codes[0], int(kErrCodeBufferFull));
    EXPECT_GE(outcome.errors.lines[0], 0);
    EXPECT_LT(outcome.errors.lines[0], kProgramLines);
  }
  // Most requests matter: a sweep that refused nothing would show none failing.
  EXPECT_GT(failed, requests / 2);
}

}  // namespace
