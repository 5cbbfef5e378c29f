// A Variant's text when the heap refuses it: OutOfMemoryException, which the script catches, never
// "" in its place. The engine's objects linked in, the heap and the pool wrapped: each request
// between the script's "arm" line and its next Print is refused in turn.
#include <string>
#include <vector>

#include "foundation/TextEncodingUtil.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/RefusingHeap.h"

namespace {

std::vector<std::string> gPrinted;
int gRuntimeErrors = 0;
long gArmAt = 0;  // the request refused once the script says "arm"; 0: none, only counted
void OnPrint(QUAVobjectStruct*, QUAVstringStruct* msg) {
  gRefuseArmed = false;
  std::string line(QUAVstringStruct::CString(msg), QUAVstringStruct::Length(msg));
  if (line == "arm") {
    gRequestsSeen = 0;
    gRefuseAt = gArmAt;
    gRefuseArmed = true;
    return;
  }
  gPrinted.push_back(line);
}
void OnRuntimeError(QUAVobjectStruct*, long, QUAVobjectStruct*) { ++gRuntimeErrors; }

const char kProgram[] =
    "Dim v, w, b As Variant\n"
    "Dim s, t, u As String\n"
    "v = 12345\n"
    "w = 1.5\n"
    "b = True\n"
    "Try\n"
    "  Print \"arm\"\n"
    "  s = v\n"
    "  t = w\n"
    "  u = b\n"
    "  Print \"[\" + s + \"|\" + t + \"|\" + u + \"]\"\n"
    "Catch e As OutOfMemoryException\n"
    "  Print \"caught\"\n"
    "End Try\n";

class VariantRefusal : public enginetest::EngineTest {};

TEST_F(VariantRefusal, ARefusedTextIsOutOfMemoryExceptionNeverTheEmptyString) {
  QUAVobjectStruct* script = NewScript();
  vqhost::SetEventHandler(script, "Print", reinterpret_cast<void*>(&OnPrint));
  vqhost::SetEventHandler(script, "RuntimeError", reinterpret_cast<void*>(&OnRuntimeError));
  string source(kProgram);
  source.SetEncoding(kEncodingUTF8);
  ASSERT_TRUE(vqhost::SetString(script, "Source", source));
  auto method = [&](const char* name) {
    return reinterpret_cast<void (*)(QUAVobjectStruct*)>(vqhost::FindMethod(script, name));
  };
  method("Precompile")(script);
  const std::vector<std::string> whole = {"[12345|1.5|True]"};
  auto run = [&](long refuseAt) {
    gPrinted.clear();
    gRuntimeErrors = 0;
    gArmAt = refuseAt;
    method("Run")(script);
    gRefuseArmed = false;
  };
  run(0);
  ASSERT_EQ(gPrinted, whole);
  ASSERT_EQ(gRuntimeErrors, 0);
  const long requests = gRequestsSeen;
  ASSERT_GT(requests, 3);
  int caught = 0;
  for (long n = 1; n <= requests; ++n) {
    run(n);
    SCOPED_TRACE("request " + std::to_string(n) + " refused");
    EXPECT_EQ(gRuntimeErrors, 0);
    if (gPrinted == std::vector<std::string>{"caught"}) ++caught;
    else EXPECT_EQ(gPrinted, whole);
  }
  EXPECT_GT(caught, 0);
}

}  // namespace
