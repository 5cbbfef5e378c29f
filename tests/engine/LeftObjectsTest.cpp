// What a run leaves alive by design (reference cycles, objects their destructors kept) and what a
// host reads of it: the engine's list of live objects (GetActiveObjectListHead) never leads to an
// object whose class record the run's end freed, while the objects of a run still going stay on
// it. The host walks the list as any host may, reading each object's class and its name.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/TextEncodingUtil.h"
#include "host/Host.h"
#include "runtime/RuntimeObjectFoundation.h"

namespace {

typedef RuntimeObject* (*ObjectListHead)();
typedef RuntimeClass* (*ClassListHead)();
typedef int32_t (*Counter)();

std::vector<std::string> gPrinted;
std::vector<std::string> gErrors;

std::string Text(QUAVstringStruct* s) {
  stringStorage* storage = reinterpret_cast<stringStorage*>(s);
  return storage ? std::string(storage->CString(), storage->length) : std::string();
}

void OnCompilerError(QUAVobjectStruct*, long line, long code, QUAVstringStruct*) {
  gErrors.push_back("compile error " + std::to_string(code) + " at line " + std::to_string(line));
}

void OnRuntimeError(QUAVobjectStruct*, long, QUAVobjectStruct* error) {
  vqhost::HostClass* cls = error ? vqhost::ClassOf(error) : nullptr;
  gErrors.push_back(cls ? cls->name.CString() : "nil");
}

// The live objects by their class's name; every class must be a record on the engine's chain.
// Reading a freed record's name is what the sanitizer reports.
std::map<std::string, int> WalkLiveObjects() {
  auto objects = reinterpret_cast<ObjectListHead>(vqhost::FindPluginSymbol("GetActiveObjectListHead"));
  auto classes = reinterpret_cast<ClassListHead>(vqhost::FindPluginSymbol("GetClassListHead"));
  EXPECT_NE(objects, nullptr);
  EXPECT_NE(classes, nullptr);
  std::map<std::string, int> seen;
  if (!objects || !classes) return seen;
  std::set<RuntimeClass*> chain;
  for (RuntimeClass* c = classes(); c; c = c->nextClass) chain.insert(c);
  for (RuntimeObject* o = objects(); o; o = o->nextObject) {
    RuntimeClass* c = o->objectClass;
    EXPECT_TRUE(chain.count(c)) << "an object whose class is no record of the chain";
    std::string name = c && c->name ? std::string(c->name->CString(), c->name->length) : "?";
    EXPECT_GE(c ? c->instanceSize : 0, kRuntimeObjectHeaderSize) << name;
    seen[name]++;
  }
  return seen;
}

int32_t Allocated() {
  auto count = reinterpret_cast<Counter>(vqhost::FindPluginSymbol("CountAllocatedObjects"));
  return count ? count() : -1;
}

void RunScript(QUAVobjectStruct* script, const char* text) {
  string source(text);
  source.SetEncoding(kEncodingUTF8);
  ASSERT_TRUE(vqhost::SetString(script, "Source", source));
  reinterpret_cast<void (*)(QUAVobjectStruct*)>(vqhost::FindMethod(script, "Run"))(script);
}

// Two nodes that hold each other, one of them a built-in exception the script caught and a Variant
// as well: objects of the script's records and of the run's built-in ones, all left alive.
const char kCycle[] =
    "Class Node\n"
    "  Dim other As Node\n"
    "  Dim caught As RuntimeException\n"
    "  Dim boxed As Variant\n"
    "End Class\n"
    "Sub Body()\n"
    "  Dim a As Node = New Node\n"
    "  Dim b As Node = New Node\n"
    "  Dim missing As Node\n"
    "  a.other = b\n"
    "  b.other = a\n"
    "  a.boxed = 5\n"
    "  Try\n"
    "    missing.other = a\n"
    "  Catch e As NilObjectException\n"
    "    b.caught = e\n"
    "  End Try\n"
    "End Sub\n"
    "Body\n"
    "Print \"left\"\n";

class LeftObjects : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    string error;
    ASSERT_NE(vqhost::LoadPlugin(SCRIPT_ENGINE_PATH, &error), nullptr) << error.CString();
  }
  void SetUp() override {
    gPrinted.clear();
    gErrors.clear();
  }
  void TearDown() override {
    for (QUAVobjectStruct* s : mScripts) vqhost::UnlockObject(s);
  }
  QUAVobjectStruct* NewScript(void* onPrint) {
    QUAVobjectStruct* s = vqhost::NewInstance("VqScript");
    EXPECT_NE(s, nullptr);
    mScripts.push_back(s);
    vqhost::SetEventHandler(s, "Print", onPrint);
    vqhost::SetEventHandler(s, "RuntimeError", reinterpret_cast<void*>(&OnRuntimeError));
    vqhost::SetEventHandler(s, "CompilerError", reinterpret_cast<void*>(&OnCompilerError));
    return s;
  }
  std::vector<QUAVobjectStruct*> mScripts;
};

void OnPrint(QUAVobjectStruct*, QUAVstringStruct* msg) { gPrinted.push_back(Text(msg)); }

TEST_F(LeftObjects, ACycleLeftByARunIsNotOnTheListAfterIt) {
  QUAVobjectStruct* script = NewScript(reinterpret_cast<void*>(&OnPrint));
  int32_t const before = Allocated();
  std::map<std::string, int> const listed = WalkLiveObjects();
  RunScript(script, kCycle);
  EXPECT_EQ(gPrinted, (std::vector<std::string>{"left"}));
  EXPECT_EQ(gErrors, std::vector<std::string>{});
  EXPECT_EQ(WalkLiveObjects(), listed);
  // Still counted: the leak check sees them, as it sees any cycle.
  EXPECT_EQ(Allocated(), before + 4);
  // A second run of the same code leaves its own, and the list stays as readable.
  RunScript(script, kCycle);
  EXPECT_EQ(WalkLiveObjects(), listed);
  EXPECT_EQ(Allocated(), before + 8);
}

// An inner run inside the outer run's Print handler leaves a cycle: when it ends, the outer run's
// objects are all still listed and the inner run's are not; the outer run's own cycle goes at
// its end.
QUAVobjectStruct* gInner;
std::map<std::string, int> gListedAfterInner;
void NestingPrint(QUAVobjectStruct* script, QUAVstringStruct* msg) {
  OnPrint(script, msg);
  if (gPrinted.size() != 1) return;
  RunScript(gInner, kCycle);
  gListedAfterInner = WalkLiveObjects();
}

TEST_F(LeftObjects, AnInnerRunsCycleLeavesTheListAndTheOuterRunsObjectsStay) {
  gInner = NewScript(reinterpret_cast<void*>(&OnPrint));
  QUAVobjectStruct* outer = NewScript(reinterpret_cast<void*>(&NestingPrint));
  std::map<std::string, int> const listed = WalkLiveObjects();
  RunScript(outer,
            "Class Holder\n"
            "  Dim mine As Holder\n"
            "  Dim tag As String\n"
            "End Class\n"
            "Dim v As Variant = 7\n"
            "Dim kept As Holder = New Holder\n"
            "Dim ring As Holder = New Holder\n"
            "ring.mine = ring\n"
            "Print \"outer\"\n"
            "kept.tag = \"still here\"\n"
            "Print kept.tag\n");
  EXPECT_EQ(gPrinted, (std::vector<std::string>{"outer", "left", "still here"}));
  EXPECT_EQ(gErrors, std::vector<std::string>{});
  std::map<std::string, int> outerObjects = listed;
  outerObjects["Holder"] += 2;
  outerObjects["Variant"] += 1;
  // The outer run's reserved exceptions are listed too: one of each exception record.
  for (const char* name : {"RuntimeException", "OutOfMemoryException", "NilObjectException",
                           "IllegalCastException", "TypeMismatchException", "OutOfBoundsException",
                           "StackOverflowException"})
    outerObjects[name] += 1;
  EXPECT_EQ(gListedAfterInner, outerObjects);
  EXPECT_EQ(WalkLiveObjects(), listed);
}

}  // namespace
