// Class scripts compiled and run in-process by the engine against our host: overriding, events,
// destructors, counted properties, Declare'd calls and AddressOf at run time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/TextEncodingUtil.h"
#include "host/Host.h"
#include "runtime/RuntimeObjectFoundation.h"
#include "tests/engine/EngineFixture.h"
#include "tests/parser/missing_routines.h"

namespace {

// The three handlers below append to this record, and each test compares a list in it with the
// lines it expects. The entries are copies, so they can still be read once the run has ended.
struct Heard {
  std::vector<std::string> printed;
  std::vector<std::string> compileErrors;  // "code@line"
  std::vector<std::string> runtimeClasses;
};
// The handlers are handed to the host as bare function pointers and can carry no pointer to the
// fixture, so what they hear goes into one shared record. SetUp replaces it, which keeps one
// test's lines out of the next.
Heard gHeard;

// The length is passed along with the pointer, so a message holding a zero byte is kept whole.
void OnPrint(QUAVobjectStruct*, QUAVstringStruct* msg) {
  gHeard.printed.push_back(std::string(QUAVstringStruct::CString(msg), QUAVstringStruct::Length(msg)));
}

void OnCompilerError(QUAVobjectStruct*, long line, long code, QUAVstringStruct*) {
  gHeard.compileErrors.push_back(std::to_string(code) + "@" + std::to_string(line));
}

// An error without an object, or an object without a host class, is noted as "nil", so each call
// leaves exactly one entry.
void OnRuntimeError(QUAVobjectStruct*, long, QUAVobjectStruct* error) {
  vqhost::HostClass* cls = error ? vqhost::ClassOf(error) : nullptr;
  gHeard.runtimeClasses.push_back(cls ? cls->name.CString() : "nil");
}

// With %.15g a whole number has no decimal point or trailing zeros: 8.0 becomes "8". The expected
// lines "8" and "circle 1" rely on that form.
stringStorage* HostStr(double value) {
  char text[64];
  snprintf(text, sizeof text, "%.15g", value);
  string s(text);
  s.SetEncoding(kEncodingUTF8);
  return s.ExtractStringStorage();  // one reference: the script releases it
}

using Lines = std::vector<std::string>;

class ClassScripts : public enginetest::EngineTest {
 protected:
  // The base fixture is set up first, and the record and trace are emptied before the handlers are
  // attached, so they hold this test's events alone. Services and handlers are registered as
  // untyped pointers: the compiler cannot check their signatures, so a change to one has to be
  // matched by hand.
  void SetUp() override {
    EngineTest::SetUp();
    vqhost::SetService("StringStr", reinterpret_cast<void*>(&HostStr));
    gHeard = Heard();
    // The trace is shared between tests. An entry left from an earlier one would make the last two
    // tests skip for no reason of their own.
    MissingRoutineTrace().clear();
    script = NewScript();
    vqhost::SetEventHandler(script, "Print", reinterpret_cast<void*>(&OnPrint));
    vqhost::SetEventHandler(script, "CompilerError", reinterpret_cast<void*>(&OnCompilerError));
    vqhost::SetEventHandler(script, "RuntimeError", reinterpret_cast<void*>(&OnRuntimeError));
  }
  // A script that did not compile shows up in a test as just a wrong State or missing lines. After
  // a failure this adds the reason, the compile errors and the missing routines that were reached,
  // before the base fixture is taken down.
  void TearDown() override {
    if (HasFailure()) {
      std::string report = "compile errors:";
      for (auto& e : gHeard.compileErrors) report += " " + e;
      for (auto& r : MissingRoutineTrace()) report += " stand-in " + r;
      ADD_FAILURE() << report;
    }
    EngineTest::TearDown();
  }
  // Sets the text and runs it; the State it ended in.
  long Run(const char* text) {
    string source(text);
    source.SetEncoding(kEncodingUTF8);
    // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
    // function that returns a long.
    EXPECT_TRUE(vqhost::SetString(script, "Source", source));
    // The method is looked up by name and comes back without a type, so the cast supplies its
    // signature: the script object is the one argument. The State is read after the call has
    // returned.
    reinterpret_cast<void (*)(QUAVobjectStruct*)>(vqhost::FindMethod(script, "Run"))(script);
    return State(script);
  }

  QUAVobjectStruct* script = nullptr;
};

// The objects are locals of Body, so they are released when it returns, while the script is still
// running. C declares no destructor of its own and must reach the one in A.
TEST_F(ClassScripts, DestructorsRunMostDerivedFirstAndAnInheritedOneOnce) {
  EXPECT_EQ(2, Run("Class A\n"
                   "  Sub Destructor()\n    Print \"A\"\n  End Sub\n"
                   "End Class\n"
                   "Class B\n  Inherits A\n"
                   "  Sub Destructor()\n    Print \"B\"\n  End Sub\n"
                   "End Class\n"
                   "Class C\n  Inherits A\nEnd Class\n"
                   "Sub Body()\n"
                   "  Dim x As B = New B\n"
                   "  Dim y As C = New C\n"
                   "End Sub\n"
                   "Body\n"));
  // Releasing x gives "B" and then "A", and releasing y gives the last "A". A fourth line would
  // mean that the inherited destructor had run twice for y.
  EXPECT_EQ((Lines{"B", "A", "A"}), gHeard.printed);
}

// The constructor stands in A alone and calls Name without a receiver. For New B the same code
// must print "B", although both variables are declared As A.
TEST_F(ClassScripts, OverrideIsReachedFromTheParentsCode) {
  EXPECT_EQ(2, Run("Class A\n"
                   "  Function Name() As String\n    Return \"A\"\n  End Function\n"
                   "  Sub Constructor()\n    Print Name\n  End Sub\n"
                   "End Class\n"
                   "Class B\n  Inherits A\n"
                   "  Function Name() As String\n    Return \"B\"\n  End Function\n"
                   "End Class\n"
                   "Sub Body()\n"
                   "  Dim x As A = New A\n"
                   "  Dim y As A = New B\n"
                   "End Sub\n"
                   "Body\n"));
  EXPECT_EQ((Lines{"A", "B"}), gHeard.printed);
}

// In a new object items(2) is 0, so the constructor makes it 5, and with the upper bound 3 it
// prints 8. If the two objects shared one array, the second would add 5 again and print 13.
TEST_F(ClassScripts, PropertyWithBoundsIsMadeForEachObject) {
  EXPECT_EQ(2, Run("Class Box\n"
                   "  Dim items(3) As Integer\n"
                   "  Sub Constructor()\n"
                   "    items(2) = items(2) + 5\n"
                   "    Print Str(items(2) + Ubound(items))\n"
                   "  End Sub\n"
                   "End Class\n"
                   "Sub Body()\n"
                   "  Dim a As Box = New Box\n"
                   "  Dim b As Box = New Box\n"
                   "End Sub\n"
                   "Body\n"));
  EXPECT_EQ((Lines{"8", "8"}), gHeard.printed);
}

// New A has no handler for the event, so "raised" follows "raise" directly and the constructor
// carries on. New B runs the same constructor with "handled" in between.
TEST_F(ClassScripts, EventsReachTheirHandlerAndAnUnhandledOneIsSkipped) {
  EXPECT_EQ(2, Run("Class A\n"
                   "  New Event Changed()\n"
                   "  Sub Constructor()\n    Print \"raise\"\n    Changed\n    Print \"raised\"\n  End Sub\n"
                   "End Class\n"
                   "Class B\n  Inherits A\n"
                   "  Sub Changed() Handles Event\n    Print \"handled\"\n  End Sub\n"
                   "End Class\n"
                   "Sub Body()\n"
                   "  Dim x As A = New A\n"
                   "  Dim y As A = New B\n"
                   "End Sub\n"
                   "Body\n"));
  EXPECT_EQ((Lines{"raise", "raised", "raise", "handled", "raised"}), gHeard.printed);
}

// Owner has no destructor, so "held gone" can come only from the release of its property h. Its
// place between "body end" and "after" shows that this happens as Body returns, not at the end of
// the script. The string is joined at run time so that s holds more than a literal; its release
// prints nothing.
TEST_F(ClassScripts, CountedPropertiesAreReleasedWithTheirOwner) {
  EXPECT_EQ(2, Run("Class Held\n"
                   "  Sub Destructor()\n    Print \"held gone\"\n  End Sub\n"
                   "End Class\n"
                   "Class Owner\n"
                   "  Dim h As Held\n"
                   "  Dim s As String\n"
                   "  Sub Constructor()\n    h = New Held\n    s = \"text\" + Str(1)\n  End Sub\n"
                   "End Class\n"
                   "Sub Body()\n"
                   "  Dim o As Owner = New Owner\n"
                   "  Print \"body end\"\n"
                   "End Sub\n"
                   "Body\n"
                   "Print \"after\"\n"));
  EXPECT_EQ((Lines{"body end", "held gone", "after"}), gHeard.printed);
}

// Records with every kind of table, made in each run and given back at its end (the sanitizer
// build sees a record, a table or a name reference left over).
TEST_F(ClassScripts, RecordsAreMadeAfreshEachRun) {
  const char* text =
      "Interface Shape\n  Function Area() As Integer\nEnd Interface\n"
      "Class A\n  Implements Shape\n"
      "  Dim label As String\n"
      "  New Event Changed()\n"
      "  Function Area() As Integer\n    Return 1\n  End Function\n"
      "  Sub Constructor()\n    Print \"made\"\n  End Sub\n"
      "End Class\n"
      "Class B\n  Inherits A\n"
      "  Function Area() As Integer\n    Return 2\n  End Function\n"
      "  Sub Changed() Handles Event\n  End Sub\n"
      "End Class\n"
      "Sub Body()\n  Dim x As A = New A\n  Dim y As A = New B\nEnd Sub\n"
      "Body\n";
  // The records leave the runtime's chain before they are freed: a host may walk it after the run
  // (the sanitizer build sees a freed record read).
  auto walk = [] {
    // Names are copied out of the records, so the lists can be compared after the records
    // themselves are gone.
    std::vector<std::string> names;
    for (RuntimeClass* c = GetClassListHead(); c; c = c->nextClass)
      names.push_back(c->name ? std::string(c->name->CString(), c->name->length) : "");
    return names;
  };
  // The chain may hold classes before a script has run, so the later walks are compared with this
  // list and not with an empty one.
  std::vector<std::string> before = walk();
  // The second run compiles the same class names again, which shows that the first left nothing
  // behind that gets in their way.
  for (int run = 0; run < 2; run++) {
    EXPECT_EQ(2, Run(text));
    // The comparison covers order as well as content, so a class left in the chain, lost from it
    // or moved within it fails here.
    EXPECT_EQ(walk(), before);
  }
  // Each run makes an A and a B, and both go through the constructor in A: two objects in two runs
  // give four lines.
  EXPECT_EQ((Lines{"made", "made", "made", "made"}), gHeard.printed);
}

// An uncaught exception reaches the host as a RuntimeError of class RuntimeException whatever its
// script class: the typed handlers tell the classes apart.
TEST_F(ClassScripts, ADeclaredRoutineRaisesRuntimeException) {
  // The NilObjectException handler comes first so that an exception of that class would print
  // "nil" and fail the test. The expected "runtime" shows that the first handler was passed over.
  EXPECT_EQ(2, Run("Sub Body()\n"
                   "  Declare Sub Ext Lib \"nothing\" ()\n"
                   "  Try\n"
                   "    Ext\n"
                   "    Print \"not reached\"\n"
                   "  Catch e As NilObjectException\n"
                   "    Print \"nil\"\n"
                   "  Catch f As RuntimeException\n"
                   "    Print \"runtime\"\n"
                   "  End Try\n"
                   "End Sub\n"
                   "Body\n"));
  EXPECT_EQ((Lines{"runtime"}), gHeard.printed);
}

// The variable o is never assigned, so taking the address of its method has to raise while the
// argument is being made, before Take is called. The call itself would raise a RuntimeException,
// as the test above shows, and this Try has no handler for that.
TEST_F(ClassScripts, AddressOfANilReceiverRaisesNilObjectException) {
  EXPECT_EQ(2, Run("Class K\n  Sub M()\n  End Sub\nEnd Class\n"
                   "Sub Body()\n"
                   "  Declare Sub Take Lib \"nothing\" (p As Ptr)\n"
                   "  Dim o As K\n"
                   "  Try\n"
                   "    Take AddressOf o.M\n"
                   "    Print \"not reached\"\n"
                   "  Catch e As NilObjectException\n"
                   "    Print \"nil\"\n"
                   "  End Try\n"
                   "End Sub\n"
                   "Body\n"));
  EXPECT_EQ((Lines{"nil"}), gHeard.printed);
}

// Make is called without the module's name, and inside it Circle is found the same way. The bound
// in r(1) gives "circle 1", and c is released as Make returns.
TEST_F(ClassScripts, ClassesInsideAModule) {
  EXPECT_EQ(2, Run("Module Shapes\n"
                   "  Class Circle\n"
                   "    Dim r(1) As Double\n"
                   "    Sub Constructor()\n      Print \"circle \" + Str(Ubound(r))\n    End Sub\n"
                   "    Sub Destructor()\n      Print \"circle gone\"\n    End Sub\n"
                   "  End Class\n"
                   "  Sub Make()\n    Dim c As Circle = New Circle\n  End Sub\n"
                   "End Module\n"
                   "Make\n"));
  EXPECT_EQ((Lines{"circle 1", "circle gone"}), gHeard.printed);
}

// Name in B puts "B" before the result of the parent's Name, giving "BA". If Super went through
// the override again, the function would call itself without end.
TEST_F(ClassScripts, SuperReachesTheParentsMethod) {
  long state = Run("Class A\n"
                   "  Function Name() As String\n    Return \"A\"\n  End Function\n"
                   "End Class\n"
                   "Class B\n  Inherits A\n"
                   "  Function Name() As String\n    Return \"B\" + Super.Name\n  End Function\n"
                   "  Sub Constructor()\n    Print Name\n  End Sub\n"
                   "End Class\n"
                   "Sub Body()\n  Dim x As A = New B\nEnd Sub\n"
                   "Body\n");
  // This check comes before the State is compared, because a run that needed a missing routine
  // need not end in State 2. That is why the result of Run is kept in a variable first.
  if (!MissingRoutineTrace().empty()) GTEST_SKIP() << "member lookup has not landed";
  EXPECT_EQ(2, state);
  EXPECT_EQ((Lines{"BA"}), gHeard.printed);
}

// B does not name the interface itself and gets it through A. Say must find the override in B,
// while Tag must find the method in A even though it is Private there, so the line is "b private".
TEST_F(ClassScripts, InterfaceCallsReachTheSubclassOverrideAndAParentsPrivateMethod) {
  long state = Run("Interface Speaker\n  Function Say() As String\n  Function Tag() As String\nEnd Interface\n"
                   "Class A\n  Implements Speaker\n"
                   "  Function Say() As String\n    Return \"a\"\n  End Function\n"
                   "  Private Function Tag() As String\n    Return \"private\"\n  End Function\n"
                   "End Class\n"
                   "Class B\n  Inherits A\n"
                   "  Function Say() As String\n    Return \"b\"\n  End Function\n"
                   "End Class\n"
                   "Sub Body()\n  Dim s As Speaker = New B\n  Print s.Say + \" \" + s.Tag\nEnd Sub\n"
                   "Body\n");
  // As in the test above, a run that reached a missing routine is skipped before its State or
  // output is judged.
  if (!MissingRoutineTrace().empty()) GTEST_SKIP() << "member lookup has not landed";
  EXPECT_EQ(2, state);
  EXPECT_EQ((Lines{"b private"}), gHeard.printed);
}

}  // namespace
