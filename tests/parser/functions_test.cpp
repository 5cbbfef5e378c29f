// Code shapes of methods and of the main program: the layouts the back end relies on.
#include "compiler/frontend/Parser.h"
#include "compiler/frontend/lexer.h"
#include "compiler/model/Intrinsics.h"
#include "compiler/model/SymbolUtilities.h"
#include "compiler/statements/Functions.h"
#include "compiler/statements/Modules.h"
#include "tests/parser/missing_routines.h"
#include "tests/parser/parser_fixture.h"
#include "tests/support/TacDump.h"

namespace {

// The search includes `from` itself, so going on after a hit means passing `hit->next`. A null
// start or no match gives null.
TacLine const* FindLine(TacLine const* from, TacOpcode op) {
  for (TacLine const* line = from; line; line = line->next) {
    if (line->opcode == op) return line;
  }
  return nullptr;
}

// Searches the block from its first line. The block itself must not be null.
TacLine const* FindLine(TacBlock const* block, TacOpcode op) { return FindLine(block->first, op); }

// Every reference-counted value the prolog locks is unlocked by the cleanup after the handler mark.
void ExpectLocksReleased(const std::string& dump) {
  std::vector<std::string> lines = Lines(dump);
  // The cleanup starts at the first Catch line. Releases before it do not count, because a raise
  // would skip them.
  size_t handler = 0;
  while (handler < lines.size() && lines[handler].compare(0, 5, "Catch") != 0) ++handler;
  // An ASSERT in a helper leaves only the helper; the calling test goes on with its own checks.
  ASSERT_LT(handler, lines.size());
  for (size_t i = 0; i < handler; ++i) {
    if (lines[i].compare(0, 5, "Lock ") != 0 || lines[i - 1].compare(0, 4, "Rval") == 0) continue;
    // Five characters are "Lock ", so "Lock l_s" looks for the line "Unlck l_s". Operands are
    // matched, not counted: when `Return s` locks l_s a second time, the same Unlck answers both
    // lines.
    std::string unlock = "Unlck " + lines[i].substr(5);
    bool found = false;
    for (size_t k = handler; k < lines.size(); ++k) found = found || lines[k] == unlock;
    EXPECT_TRUE(found) << unlock;
  }
}

}  // namespace

TEST_F(ParserTest, SubWithoutParametersHasTheBareLayout) {
  Declare("go", "go");
  ASSERT_EQ(0, Parse("Sub go()\nEnd Sub\n"));
  EXPECT_TRUE(recorder.errors.empty());
  // The normal way and the way of a raise meet at Catch. When nothing was raised, T1 is still 0
  // and the branch goes to L2; otherwise the exception in T1 is passed on to the runtime to be
  // raised again, after this method has cleaned up.
  std::vector<std::string> expected = {
      "Label \"go\"", "Symbl 1",
      "Store 0, -, T1",  // the catch-all's variable, cleared before anything can raise
      "Intrn RuntimeCheckStack",
      "Label L1",  // the return point
      "Store 0, -, T1", "Catch T1", "IfEQi T1, 0, L2", "PutP T1", "Intrn RuntimeReraiseException",
      "Unlck T1", "Label L2", "Retrn",
  };
  EXPECT_EQ(expected, Lines(Normalized(Function("go"))));
}

TEST_F(ParserTest, FunctionTakesItsParametersLastFirstAndReleasesWhatItLocked) {
  // The result code "s" comes first, then one code per parameter in source order: "s", "&i" for
  // the ByRef Integer and "d".
  Declare("f%s%s&id", "f", IRDataType(StringType));
  ASSERT_EQ(0, Parse("Function f(s As String, ByRef n As Integer, d As Double) As String\n"
                     "Dim t As String\n"
                     "Return s\n"
                     "End Function\n"));
  EXPECT_TRUE(recorder.errors.empty());
  // `Return s` locks the string before handing it over, because the cleanup behind L1 unlocks l_s:
  // without that lock the caller could receive a string already released. The Integer and Double
  // parameters need no lock, and the jump to L1 takes the return through the same cleanup as
  // falling off the end.
  std::vector<std::string> expected = {
      "Label \"f%s%s&id\"", "Symbl 1",
      "GetP -, -, l_d", "GetP -, -, l_n", "GetP -, -, l_s",
      "Store 0, -, l_t",  // locals zeroed, parameters left alone
      "Store 0, -, T1",   // and the catch-all's variable
      "Lock l_s",         // the ByRef n is no counted value
      "Intrn RuntimeCheckStack",
      "Lock l_s", "Rval l_s", "Jump -, -, L1",  // Return s
      "Rval 0",                                 // falling off the end
      "Label L1",
      "Store 0, -, T1", "Catch T1", "Unlck l_s", "Unlck l_t", "IfEQi T1, 0, L2", "PutP T1",
      "Intrn RuntimeReraiseException", "Unlck T1", "Label L2", "Retrn",
  };
  std::string dump = Normalized(Function("f%s%s&id"));
  EXPECT_EQ(expected, Lines(dump));
  ExpectLocksReleased(dump);
}

TEST_F(ParserTest, FloatingFunctionsFallOffWithTheFloatingZero) {
  Declare("d%d%", "d", IRDataType(DoubleType));
  Declare("b%b%", "b", IRDataType(BooleanType));
  ASSERT_EQ(0, Parse("Function d() As Double\nEnd Function\nFunction b() As Boolean\nEnd Function\n"));
  // The methods follow main's Stop. Starting there skips the return value that main itself sets
  // from RuntimeExit.
  TacLine const* method = FindLine(context->programCode->Code(), Stop);
  ASSERT_TRUE(method);
  TacLine const* first = FindLine(method, PutRetval);
  ASSERT_TRUE(first);
  // Compared as an address: a Double function has to use the shared floating zero operand, not the
  // integer one.
  EXPECT_EQ(gTacFloatZero, first->a);
  // Neither function has a Return statement, so each sets its value once, at its end, and the next
  // hit belongs to `b`.
  TacLine const* second = FindLine(first->next, PutRetval);
  ASSERT_TRUE(second);
  EXPECT_EQ(gTacZero, second->a);
}

// In a class, self comes first: its GetParam is the last, it is locked and released like any object
// parameter, and it is the base of the fields.
TEST_F(ParserTest, ClassMethodsTakeSelfFirst) {
  ClassDeclaration* cls = ClassDeclaration::New();
  cls->SetName(string("C"));
  context->topLevelModule->AddClass(cls);
  FunctionDeclaration* method = FunctionDeclaration::New();
  method->SetName(string("C.Put%%o<C>s"));
  method->SetBaseName(string("Put"));
  cls->AddMethod(method);
  context->inClass = true;
  context->currentClass = cls;

  InitLexer("");
  // The scope has to be open before the parameters are compiled, so that self and `s` land in it.
  // Its number travels in a node, as it does in the grammar, for CompileEndFunction to find.
  Ref<SemBase> table = SemValue::New(context->GetLiteral(static_cast<long>(NewSymTable(LocalStorage, string("")))), nullptr);
  // Must come before the first CompileParameter. Parameters are fetched in reverse, so the first
  // one added has the last GetP.
  AddSelfParameter();
  Ref<SemBase> type = SemIdentifier::New(string("String"));
  type->SetType(IRDataType(StringType));
  Ref<SemBase> parameters = CompileParameter(Ref<SemBase>(), SemIdentifier::New(string("s")), type, Ref<SemBase>());
  Ref<SemBase> name = SemIdentifier::New(string("Put"));
  CompileFunction(name, parameters, Ref<SemBase>(), Ref<SemBase>());
  // The head rebuilt "C.Put%%o<C>s" from the class, the name and the parameters, and so found the
  // declaration made above.
  ASSERT_EQ(method, context->currentMethod);
  Ref<SemBase> code = CompileEndFunction(name, table, parameters, Ref<SemBase>(), Ref<SemBase>());
  EXPECT_TRUE(recorder.errors.empty());

  // The method was not put into a program, so its node is dumped directly.
  std::string dump = Normalized(DumpTac(*code->Code()));
  std::vector<std::string> lines = Lines(dump);
  // The nine lines reach up to SetMe; the cleanup is left to ExpectLocksReleased.
  std::vector<std::string> head(lines.begin(), lines.begin() + 9);
  std::vector<std::string> expected = {
      "Label \"C.Put%%o<C>s\"", "Symbl 1", "GetP -, -, l_s", "GetP -, -, l_self", "Store 0, -, T1",
      "Lock l_self", "Lock l_s", "Intrn RuntimeCheckStack", "SetMe l_self, 24",
  };
  EXPECT_EQ(expected, head);
  ExpectLocksReleased(dump);
  // Ending the method must reset this, or the statements after it would be compiled as if still
  // inside.
  EXPECT_EQ(nullptr, context->currentMethod);
  EXPECT_EQ(0u, code->Temporaries()->size());
}

// An undeclared method compiles to nothing and still closes its scope and saved options.
TEST_F(ParserTest, UndeclaredMethodLeavesNoCodeAndNoOpenScope) {
  ASSERT_EQ(0, Parse("Sub nowhere()\n#pragma BoundsChecking False\nEnd Sub\n"));
  EXPECT_EQ(std::vector<std::string>{"11@0"}, recorder.errors);
  // An empty text means that no Label with this name is in the program.
  EXPECT_EQ("", Function("nowhere"));
  EXPECT_EQ(context->symbolTables->GetGlobalTable(), context->currentSymbolTable);
  EXPECT_EQ(0u, context->pragmaStack.size());
  EXPECT_TRUE(context->languageOptions.boundsChecking);
}

// Main: start-up first; top-level code; the statements with their exits patched to their end; the
// uncaught-exception handler; the releases of main's handler table and of the globals; shut-down;
// then the methods.
TEST_F(ParserTest, MainProgramLayout) {
  InitLexer("");
  // A String global is reference-counted, so main has to release it at the end: this is where
  // "Unlck g_g" in the expected lines comes from.
  Ref<SemBase> global = SemIdentifier::New(string("g"));
  global->SetType(IRDataType(StringType));
  SymbolID g = AddSymbol(global);

  Ref<SemBase> topLevel = SemCode::New(IRDataType(), nullptr);
  topLevel->AddLine(Store, context->GetLiteral(7L), nilTacAddr, g.GetAddr());
  Ref<SemBase> method = SemCode::New(IRDataType(), nullptr);
  // A Label with a string operand marks the block as a method, which moves it behind main's Stop.
  method->AddLine(Label, context->GetLiteral(string("m")), nilTacAddr, nilTacAddr);
  method->AddLine(Return, nilTacAddr, nilTacAddr, nilTacAddr);
  // The method is put first on purpose: in the result `Store 7` still runs in main and "m" comes
  // last, so the order is made by CompileProgram and not taken from the input.
  Ref<SemBase> declarations = ConcatList(method, topLevel);

  Ref<SemBase> statements = SemCode::New(IRDataType(), nullptr);
  // Two different placeholders, one as left by Return and one by an exit without a target. Both
  // must end up at L2, the end of the statements.
  statements->AddLine(Jump, nilTacAddr, nilTacAddr, context->GetLiteral(kFunctionReturnTarget));
  statements->AddLine(Jump, nilTacAddr, nilTacAddr, context->GetLiteral(kUnresolvedExitTarget));
  EXPECT_FALSE(CompileProgram(declarations, statements));

  // In the loop at L3 a global that is not 0 leads to L4, where the runtime is asked for another
  // pass. A 0 in T2 ends the loop at L5; otherwise the global is released again and tested once
  // more. When all are 0, the jump to L5 is taken at once.
  std::vector<std::string> expected = {
      "Symbl 1", "Intrn RuntimeInit", "Store 0, -, T1",
      "Store 7, -, g_g",
      "Jump -, -, L2", "Jump -, -, L2", "Label L2",
      "Store 0, -, T1", "Catch T1", "IfEQi T1, 0, L1", "PutP T1", "Call \"RuntimeUnhandledException\"",
      "Unlck T1", "Label L1",
      "Unlck T1", "Unlck g_g",
      // again while a destructor of that release left something in a global and the runtime
      // allows another pass
      "Label L3", "IfNEi g_g, 0, L4", "Jump -, -, L5", "Label L4",
      "Call \"RuntimeReleaseGlobalsAgain\", -, T2", "IfEQi T2, 0, L5", "Unlck g_g", "Jump -, -, L3",
      "Label L5",
      "Intrn RuntimeExit, -, T3", "Rval T3", "Stop",
      "Label \"m\"", "Retrn",
  };
  EXPECT_EQ(expected, Lines(Normalized(Program())));
  // The handler's variable is a frame slot of main, not a global.
  EXPECT_EQ(LocalStorage, MainHandlerTable()->GetStorageClass());
  // Table 1 is the one that "Symbl 1" at the start of the program names.
  EXPECT_EQ(MainHandlerTable(), context->symbolTables->GetTable(1));
}

TEST_F(ParserTest, NoPlaceholderJumpSurvives) {
  Declare("s", "s");
  Declare("f%i%", "f", IRDataType(IntegerType));
  // Covers a Return in a Sub, in a Function and in the main program. The second Return in the Sub
  // checks that patching does not stop at the first jump.
  ASSERT_EQ(0, Parse("Sub s()\nReturn\nReturn\nEnd Sub\nFunction f() As Integer\nReturn 1\nEnd Function\nReturn\n"));
  std::string dump = Program();
  // A jump that was left unpatched would show its negative placeholder as the label. The raw dump
  // is searched, not the normalized one.
  EXPECT_EQ(std::string::npos, dump.find("L-1"));
  EXPECT_EQ(std::string::npos, dump.find("L-2"));
}

TEST_F(ParserTest, BlockIsFunctionOnlyForAStringLabelFirst) {
  InitLexer("");
  Ref<SemBase> numbered = SemCode::New(IRDataType(), nullptr);
  numbered->AddLine(Label, context->GetLiteral(1L), nilTacAddr, nilTacAddr);
  Ref<SemBase> named = SemCode::New(IRDataType(), nullptr);
  named->AddLine(Label, context->GetLiteral(string("m")), nilTacAddr, nilTacAddr);
  Ref<SemBase> empty = SemCode::New(IRDataType(), nullptr);
  // Null and empty blocks are valid questions and answer false. A numbered label is a jump target
  // inside code; a string label is a method's name.
  EXPECT_FALSE(BlockIsFunction(nullptr));
  EXPECT_FALSE(BlockIsFunction(empty->Code()));
  EXPECT_FALSE(BlockIsFunction(numbered->Code()));
  EXPECT_TRUE(BlockIsFunction(named->Code()));
}

TEST_F(ParserTest, ModuleBlockIsTheCurrentModuleUntilItsEnd) {
  ModuleDeclaration* shapes = ModuleDeclaration::New();
  shapes->SetName(string("Shapes"));
  context->topLevelModule->AddModule(shapes);
  InitLexer("");
  // The module is found by its name, so it had to be added before. The returned node carries the
  // number of the symbol table opened for the module.
  Ref<SemBase> head = CompileModule(SemIdentifier::New(string("Shapes")));
  EXPECT_EQ(shapes, context->CurrentModule());
  Ref<SymbolTable> table = context->symbolTables->GetTable(static_cast<unsigned long>(head->GetValue().GetSInt32()));
  EXPECT_EQ(table, context->currentSymbolTable);
  EXPECT_EQ(StaticStorage, table->GetStorageClass());
  Ref<SemBase> members = SemCode::New(IRDataType(), nullptr);
  // The end hands back the very node it was given and restores both the module and the table that
  // were current before.
  EXPECT_EQ(members, CompileEndModule(head, members));
  EXPECT_EQ(context->topLevelModule, context->CurrentModule());
  EXPECT_EQ(context->symbolTables->GetGlobalTable(), context->currentSymbolTable);
}

// A method head inside a Module block is looked up under the module's qualified link name.
TEST_F(ParserTest, MethodsInModulesAreQualified) {
  ModuleDeclaration* tools = ModuleDeclaration::New();
  tools->SetName(string("Tools"));
  context->topLevelModule->AddModule(tools);
  tools->SetParent(context->topLevelModule);
  FunctionDeclaration* method = FunctionDeclaration::New();
  // The prefix is the module's name. The first "i" is the result and the second the parameter `n`.
  method->SetName(string("Tools.Count%i%i"));
  method->SetBaseName(string("Count"));
  method->SetType(IRDataType(IntegerType));
  tools->AddMethod(method);
  ASSERT_EQ(0, Parse("Module Tools\nFunction Count(n As Integer) As Integer\nReturn n\nEnd Function\nEnd Module\n"));
  EXPECT_TRUE(recorder.errors.empty());
  EXPECT_NE("", Function("Tools.Count%i%i"));
}

// The head compiler rebuilds each link name as the pre-scan made it, so it finds the declaration.
TEST_F(ParserTest, HeadsFindWhatThePrescanDeclared) {
  // The texts cover the parts of a link name in turn: no parameters, a result, Extends, ByRef with
  // a default, ParamArray, Assigns, arrays, object and colour types, and a module prefix.
  const char* const kTexts[] = {
      "Sub Go()\nEnd Sub\n",
      "Function Count() As Integer\nReturn 1\nEnd Function\n",
      "Sub Grow(Extends a As Integer, n As Integer)\nEnd Sub\n",
      "Sub Put(ByRef s As String, Optional n As Integer = 3)\nEnd Sub\n",
      "Function Pick(ParamArray items As Integer) As String\nEnd Function\n",
      "Sub Store(key As String, Assigns v As Double)\nEnd Sub\n",
      "Function Grid(a() As Integer, b As Boolean) As Color(,)\nEnd Function\n",
      "Sub Keep(o As Object, ByVal c As Color, d As Single)\nEnd Sub\n",
      "Module Tools\nSub Go()\nEnd Sub\nFunction Twice(n As Integer) As Integer\nReturn n\nEnd Function\nEnd Module\n",
  };
  for (const char* text : kTexts) {
    SCOPED_TRACE(text);
    // A fresh context for each text keeps the declarations of one from satisfying the next. The
    // calls stay balanced with those googletest makes around the test. The recorder is not reset,
    // so an error is seen again in the later rounds.
    TearDown();
    SetUp();
    EXPECT_EQ(0, Compile(text));
    EXPECT_TRUE(Errors().empty());
    EXPECT_TRUE(MissingRoutineTrace().empty());
    ModuleDeclaration* module = context->topLevelModule;
    // Without this check a pre-scan that declared nothing would pass, since the loop would have no
    // rounds.
    ASSERT_GT(module->CountMethods(), 0u);
    for (unsigned i = 0; i < module->CountMethods(); ++i) {
      string name = module->GetMethod(i)->GetName();
      EXPECT_NE("", Function(std::string(name.CString(), name.Length()))) << name.CString();
    }
  }
}
