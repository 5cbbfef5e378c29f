// The engine against a host that lacks services, in a process of its own: a wrapper keeps only an
// entry it found, so a service must be missing from the engine's first call on.
#include <string.h>

#include <string>
#include <vector>

#include "foundation/TextEncodingUtil.h"
#include "tests/engine/EngineFixture.h"

namespace {

using enginetest::EngineTest;

int Twice(QUAVobjectStruct*, int x) { return 2 * x; }
long CountGetter(QUAVobjectStruct*, long) { return 7; }

const vqhost::HostMethodSpec kContextMethods[] = {
    {reinterpret_cast<void*>(&Twice), "Function Twice(self As Integer, x As Integer) As Integer"},
};
const vqhost::HostPropertySpec kContextProperties[] = {
    {"Count As Integer", reinterpret_cast<void*>(&CountGetter), nullptr, 0},
};

const char* const kIntrospection[] = {"QUAVCountClassMethods", "QUAVGetClassMethod",
                                      "QUAVCountClassProperties", "QUAVGetClassProperty"};

std::vector<std::string> gPrinted;
std::vector<long> gCompileCodes;
void OnPrint(QUAVobjectStruct*, QUAVstringStruct* msg) {
  gPrinted.push_back(std::string(QUAVstringStruct::CString(msg), QUAVstringStruct::Length(msg)));
}
void OnCompilerError(QUAVobjectStruct*, long, long code, QUAVstringStruct*) { gCompileCodes.push_back(code); }

// The host's making of objects, except that the refusal's exception cannot be made.
QUAVobjectStruct* NewInstanceButTheRefusal(const char* className) {
  if (className && strcmp(className, "VqScriptAlreadyRunningException") == 0) return nullptr;
  return vqhost::NewInstance(className);
}

class WithheldServices : public EngineTest {
 protected:
  void SetUp() override {
    static bool sInstalled = false;
    if (!sInstalled) {
      sInstalled = true;
      vqhost::HostClassSpec spec{"WithheldContext", nullptr, 0, nullptr, nullptr,
                                 kContextMethods, 1, kContextProperties, 1, nullptr, 0};
      string error;
      ASSERT_NE(vqhost::DefineClass(spec, &error), nullptr) << error.CString();
    }
    EngineTest::SetUp();
    // Put back by every TearDown, so set again for each test before the engine asks.
    vqhost::SetService("PluginNewInstance", reinterpret_cast<void*>(&NewInstanceButTheRefusal));
    gPrinted.clear();
    gCompileCodes.clear();
  }

  long RunText(QUAVobjectStruct* script, const char* text) {
    string source(text);
    source.SetEncoding(kEncodingUTF8);
    EXPECT_TRUE(vqhost::SetString(script, "Source", source));
    reinterpret_cast<void (*)(QUAVobjectStruct*)>(vqhost::FindMethod(script, "Run"))(script);
    return State(script);
  }
};

TEST_F(WithheldServices, WithoutIntrospectionTheContextAddsNoMembersAndTheBuiltinsStay) {
  for (const char* name : kIntrospection) vqhost::WithholdService(name);
  QUAVobjectStruct* script = NewScript();
  vqhost::SetEventHandler(script, "Print", reinterpret_cast<void*>(&OnPrint));
  vqhost::SetEventHandler(script, "CompilerError", reinterpret_cast<void*>(&OnCompilerError));
  QUAVobjectStruct* context = Hold(vqhost::NewInstance("WithheldContext"));
  VQInterpreter* in = InterpreterOf(script);

  ASSERT_TRUE(vqhost::SetObject(script, "Context", context));
  EXPECT_EQ(in->HostMethods().size(), size_t(kBuiltinFunctionCount));
  EXPECT_EQ(in->HostProperties().size(), 0u);
  EXPECT_EQ(RunText(script, "Print Str(Len(\"abc\"))"), 2);
  EXPECT_EQ(gPrinted, (std::vector<std::string>{"3"}));
  EXPECT_EQ(RunText(script, "Print Str(Twice(2))"), 3);
  EXPECT_FALSE(gCompileCodes.empty());

  // A wrapper that found nothing asks again: once the host has the services, the members come.
  vqhost::RestoreServices();
  ASSERT_TRUE(vqhost::SetObject(script, "Context", context));
  EXPECT_EQ(in->HostMethods().size(), size_t(kBuiltinFunctionCount + 1));
  EXPECT_EQ(in->HostProperties().size(), 1u);
  gPrinted.clear();
  EXPECT_EQ(RunText(script, "Print Str(Twice(2) + Count)"), 2);
  EXPECT_EQ(gPrinted, (std::vector<std::string>{"11"}));
}

TEST_F(WithheldServices, ARefusalWhoseExceptionCannotBeMadeRaisesNothingAndChangesNothing) {
  QUAVobjectStruct* script = NewScript();
  QUAVobjectStruct* context = Hold(vqhost::NewInstance("WithheldContext"));
  ASSERT_TRUE(vqhost::SetString(script, "Source", string("Print 1")));
  reinterpret_cast<void (*)(QUAVobjectStruct*, long)>(vqhost::FindMethod(script, "PartialRun"))(script, 0);
  ASSERT_EQ(State(script), 1);

  // The setters raised nothing, so the host sees two writes that went through; neither did.
  EXPECT_TRUE(vqhost::SetString(script, "Source", string("Print 2")));
  EXPECT_TRUE(vqhost::SetObject(script, "Context", context));
  EXPECT_FALSE(vqhost::ExceptionPending());
  string source;
  ASSERT_TRUE(vqhost::GetString(script, "Source", &source));
  EXPECT_STREQ(source.CString(), "Print 1");
  EXPECT_EQ(VqScriptDataOf(script)->context, nullptr);
  EXPECT_EQ(vqhost::ReferenceCount(context), 1u);
  EXPECT_EQ(State(script), 1);
}

}  // namespace
