// A deep recursion after the heap has taken every free page of the 32-bit address space: the pages
// below the main thread's stack, inside the range the stack check allows, must not be among them,
// or the recursion faults on the heap's pages instead of raising StackOverflowException. The
// address space is filled from inside the run (the Print event), after the run has started, so a
// limit read from the mappings at run start would not help. Each case runs in a child process.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include "foundation/string.h"
#include "host/Host.h"
#include "tests/exhaustion/AddressSpace.h"

namespace {

constexpr size_t kLeftForTheHeap = 64 * 1024 * 1024;  // the strings and the exception still need some

bool sRaised = false;

void OnPrint(QUAVobjectStruct*, QUAVstringStruct* message) {
  stringStorage* s = reinterpret_cast<stringStorage*>(message);
  const char* text = stringStorage::CStringOf(s);
  long n = stringStorage::LengthOf(s);
  if (n == 4 && memcmp(text, "fill", 4) == 0) {
    exhaustion::FillAddressSpace(kLeftForTheHeap);
  } else {
    fprintf(stderr, "%.*s\n", static_cast<int>(n), text);
    if ((n == 8 && memcmp(text, "overflow", 8) == 0) || (n == 6 && memcmp(text, "memory", 6) == 0))
      sRaised = true;
  }
}

// Runs the script on the main thread, which the death test's child is; exits 0 when it printed
// what a raise prints.
void RunAfterTheHeapFilledTheAddressSpace(const char* text) {
  string error;
  if (!vqhost::LoadPlugin(VQ_SCRIPT_ENGINE, &error)) {
    fprintf(stderr, "%s\n", error.CString());
    exit(2);
  }
  QUAVobjectStruct* script = vqhost::NewInstance("VqScript");
  vqhost::SetEventHandler(script, "Print", reinterpret_cast<void*>(&OnPrint));
  string source(text);
  source.SetEncoding(kEncodingUTF8);
  vqhost::SetString(script, "Source", source);
  typedef void (*Method)(QUAVobjectStruct*);
  reinterpret_cast<Method>(vqhost::FindMethod(script, "Run"))(script);
  exit(sRaised ? 0 : 1);
}

struct Case {
  const char* what;
  const char* script;
};

const Case kCases[] = {
    {"String functions",
     "Function Down(n As Integer) As String\n"
     "  Return Down(n + 1) + \"x\"\n"
     "End Function\n"
     "Print \"fill\"\n"
     "Try\n"
     "  Print Down(1)\n"
     "Catch e As StackOverflowException\n"
     "  Print \"overflow\"\n"
     "Catch e As OutOfMemoryException\n"
     "  Print \"memory\"\n"
     "End Try\n"},
    {"a String made at every level",
     "Sub Down(n As Integer)\n"
     "  Dim s As String = Str(n) + \" deep\"\n"
     "  Down(n + 1)\n"
     "End Sub\n"
     "Print \"fill\"\n"
     "Try\n"
     "  Down(1)\n"
     "Catch e As StackOverflowException\n"
     "  Print \"overflow\"\n"
     "Catch e As OutOfMemoryException\n"
     "  Print \"memory\"\n"
     "End Try\n"},
};

TEST(StackReserve, ARecursionAfterTheHeapFilledTheAddressSpaceRaises) {
  GTEST_FLAG_SET(death_test_style, "fast");
  for (const Case& c : kCases)
    EXPECT_EXIT(RunAfterTheHeapFilledTheAddressSpace(c.script), ::testing::ExitedWithCode(0), "overflow|memory")
        << c.what;
}

}  // namespace
