// A raise once the heap holds nothing more, not even an object of the smallest class: the
// exception that cannot be made is the run's reserved one, so each raise still reaches its Catch
// (a fill loop's refused New, a call through Nil, a runaway recursion's stack check) and the host
// hears nothing. The address space is filled from inside the run (the Print event) leaving the
// heap a megabyte, which header-only objects then take. Each case runs in a child process.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "foundation/string.h"
#include "host/Host.h"
#include "tests/exhaustion/AddressSpace.h"

namespace {

constexpr size_t kLeftForTheHeap = 1024 * 1024;

bool sCaught = false;
long sRuntimeErrors = 0;

void OnPrint(QUAVobjectStruct*, QUAVstringStruct* message) {
  stringStorage* s = reinterpret_cast<stringStorage*>(message);
  const char* text = stringStorage::CStringOf(s);
  long n = stringStorage::LengthOf(s);
  if (n == 4 && memcmp(text, "fill", 4) == 0) exhaustion::FillAddressSpace(kLeftForTheHeap);
  else if (n == 4 && memcmp(text, "free", 4) == 0) exhaustion::FreeAddressSpace();
  else if (n == 6 && memcmp(text, "caught", 6) == 0) sCaught = true;
  else fprintf(stderr, "%.*s\n", static_cast<int>(n), text);
}

void OnRuntimeError(QUAVobjectStruct*, long, QUAVobjectStruct*) { ++sRuntimeErrors; }
void OnCompilerError(QUAVobjectStruct*, long line, long code, QUAVstringStruct*) {
  fprintf(stderr, "error %ld at line %ld\n", code, line);
}

// The cells are held by an array made before the fill; the fill's own Try stops it at the first
// refused New, and the heap stays full (the array holds every cell) while the case runs. Fill's
// return releases them all, before anything is printed.
void RunWithTheHeapFull(const char* raising) {
  string error;
  if (!vqhost::LoadPlugin(VQ_SCRIPT_ENGINE, &error)) exit(2);
  QUAVobjectStruct* script = vqhost::NewInstance("VqScript");
  vqhost::SetEventHandler(script, "Print", reinterpret_cast<void*>(&OnPrint));
  vqhost::SetEventHandler(script, "RuntimeError", reinterpret_cast<void*>(&OnRuntimeError));
  vqhost::SetEventHandler(script, "CompilerError", reinterpret_cast<void*>(&OnCompilerError));
  string source((std::string(
      "Class Cell\n"
      "End Class\n"
      "Class Target\n"
      "  Dim n As Integer\n"
      "  Sub Touch()\n"
      "    n = n + 1\n"
      "  End Sub\n"
      "End Class\n"
      "Function Down(d As Integer) As Integer\n"
      "  Return Down(d + 1) + 1\n"
      "End Function\n"
      "Dim filled As Boolean\n"
      "Dim caught As Boolean\n"
      "Sub Fill()\n"
      "  Dim cells(4000000) As Cell\n"
      "  Dim i As Integer\n"
      "  Dim t As Target\n"
      "  Print \"fill\"\n"
      "  Try\n"
      "    For i = 0 To 4000000\n"
      "      cells(i) = New Cell\n"
      "    Next\n"
      "  Catch full As NilObjectException\n"
      "    filled = i < 4000000\n"
      "  End Try\n") + raising + "\n"
      "End Sub\n"
      "Fill\n"
      "Print \"free\"\n"
      "If filled And caught Then Print \"caught\"\n").c_str());
  source.SetEncoding(kEncodingUTF8);
  vqhost::SetString(script, "Source", source);
  typedef void (*Method)(QUAVobjectStruct*);
  reinterpret_cast<Method>(vqhost::FindMethod(script, "Run"))(script);
  fprintf(stderr, "%s, %ld runtime errors\n", sCaught ? "caught" : "not caught", sRuntimeErrors);
  exit(sCaught && sRuntimeErrors == 0 ? 0 : 1);
}

TEST(FullHeap, EveryRaiseReachesItsCatch) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const char* const cases[] = {
      // the fill alone: its Catch ran
      "  caught = True",
      // the nil check before the call
      "  Try\n    t.Touch\n  Catch e As NilObjectException\n    caught = True\n  End Try",
      // a prolog's stack check
      "  Try\n    i = Down(0)\n  Catch e As StackOverflowException\n    caught = True\n  End Try",
      // a second fill, its first New refused at once, then a call through Nil again
      "  Try\n    cells(0) = New Cell\n    cells(1) = New Cell\n  Catch e As NilObjectException\n"
      "    Try\n      t.Touch\n    Catch f As NilObjectException\n      caught = e = f\n    End Try\n  End Try",
  };
  for (const char* raising : cases)
    EXPECT_EXIT(RunWithTheHeapFull(raising), ::testing::ExitedWithCode(0), "caught, 0 runtime errors")
        << raising;
}

}  // namespace
