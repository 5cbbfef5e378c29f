// Results that cannot be made once the heap is full: the script hears OutOfMemoryException instead
// of reading "" (a sum, a built-in's result, Input's answer) or of the host receiving "" for its
// line (Print). The
// address space is filled from inside the run, leaving the heap a megabyte: the exception and the
// last lines still fit, a copy of the 4 MB text does not. Each case runs in a child process.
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

bool sHeard = false;
long sLongestLine = 0;

stringStorage* sAnswer = nullptr;  // Input's answer, made while there is memory

QUAVstringStruct* OnInput(QUAVobjectStruct*, QUAVstringStruct*) {
  if (sAnswer) sAnswer->AddReference();
  return reinterpret_cast<QUAVstringStruct*>(sAnswer);
}

void OnPrint(QUAVobjectStruct*, QUAVstringStruct* message) {
  stringStorage* s = reinterpret_cast<stringStorage*>(message);
  const char* text = stringStorage::CStringOf(s);
  long n = stringStorage::LengthOf(s);
  if (n > sLongestLine) sLongestLine = n;
  if (n == 4 && memcmp(text, "fill", 4) == 0) {
    string answer;
    answer.AllocateBuffer(4 * 1024 * 1024);
    answer.SetEncoding(kEncodingUTF8);
    sAnswer = answer.ExtractStringStorage();
    exhaustion::FillAddressSpace(kLeftForTheHeap);
  }
  else if (n == 4 && memcmp(text, "free", 4) == 0) exhaustion::FreeAddressSpace();
  else if (n == 6 && memcmp(text, "caught", 6) == 0) sHeard = true;
}

void RunAfterTheHeapFilledTheAddressSpace(const char* failing) {
  string error;
  if (!vqhost::LoadPlugin(VQ_SCRIPT_ENGINE, &error)) exit(2);
  QUAVobjectStruct* script = vqhost::NewInstance("VqScript");
  vqhost::SetEventHandler(script, "Print", reinterpret_cast<void*>(&OnPrint));
  vqhost::SetEventHandler(script, "Input", reinterpret_cast<void*>(&OnInput));
  string source((std::string(
      "Dim big As String = \"x\"\n"
      "Dim t As String = \"kept\"\n"
      "Dim i As Integer\n"
      "Dim caught As Boolean\n"
      "Dim parts() As String\n"
      "Dim fields As String\n"
      "For i = 1 To 22\n"
      "  big = big + big\n"
      "Next\n"
      "fields = ReplaceAll(Left(big, 100000), \"x\", \"x,\")\n"
      "Print \"fill\"\n"
      "Try\n  ") + failing + "\n"
      "Catch e As OutOfMemoryException\n"
      "  caught = t = \"kept\"\n"
      "End Try\n"
      "Print \"free\"\n"
      "If caught Then Print \"caught\"\n").c_str());
  source.SetEncoding(kEncodingUTF8);
  vqhost::SetString(script, "Source", source);
  typedef void (*Method)(QUAVobjectStruct*);
  reinterpret_cast<Method>(vqhost::FindMethod(script, "Run"))(script);
  fprintf(stderr, "longest line %ld, %s\n", sLongestLine, sHeard ? "caught" : "not caught");
  exit(sHeard ? 0 : 1);
}

TEST(RefusedMemory, AResultThatCannotBeMadeRaises) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const char* const cases[] = {
      "Print big",                  // the event's string
      "t = big + \"y\"",             // a sum
      "t = Uppercase(big)",         // a built-in's growing buffer
      "t = Left(big, 3000000)",     // a built-in's result
      "t = Input(\"?\")",            // an answer the engine cannot take over
      "parts = Split(fields, \",\")",  // the array fits, its 100000 elements do not
  };
  for (const char* failing : cases)
    EXPECT_EXIT(RunAfterTheHeapFilledTheAddressSpace(failing), ::testing::ExitedWithCode(0), "caught")
        << failing;
}

}  // namespace
