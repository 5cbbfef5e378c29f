// Whole programs through the pre-scan and the parser: plain methods, locals, parameters,
// assignments, Dim with initial values and Return, as three-address code.
#include "compiler/frontend/Parser.h"
#include "tests/parser/missing_routines.h"
#include "tests/parser/parser_fixture.h"

namespace {

// The lines of a dump that contain the text, in order.
std::vector<std::string> Matching(const std::string& dump, const std::string& text) {
  std::vector<std::string> found;
  for (const std::string& line : Lines(dump)) {
    if (line.find(text) != std::string::npos) found.push_back(line);
  }
  return found;
}

size_t Position(const std::vector<std::string>& lines, const std::string& line) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == line) return i;
  }
  return lines.size();
}

}  // namespace

TEST_F(ParserTest, AssignmentsStoreByTheTargetsKind) {
  ASSERT_EQ(0, Compile("Sub f(ByRef n As Integer, s As String, ByRef t As String)\n"
                       "Dim i As Integer\n"
                       "i = 4\n"
                       "n = i\n"
                       "s = s\n"
                       "t = s\n"
                       "End Sub\n"));
  EXPECT_TRUE(Errors().empty());
  std::string body = Normalized(Function("f%%&is&s"));
  std::vector<std::string> lines = Lines(body);
  size_t start = Position(lines, "Intrn RuntimeCheckStack") + 1;
  size_t end = Position(lines, "Label L1");  // the statements' end, where the exits meet
  ASSERT_LT(start, end);
  ASSERT_LT(end, lines.size());
  std::vector<std::string> statements(lines.begin() + start, lines.begin() + end);
  EXPECT_EQ("Store 4, -, l_i", statements[0]);
  EXPECT_EQ("PokeI l_i, -, l_n", statements[1]);
  // s = s: nothing at all; t = s: through the reference, its statement's temporary released after
  // the swap that cleared it
  for (size_t i = 2; i < statements.size(); ++i) {
    EXPECT_NE(", l_s", statements[i].substr(statements[i].size() - 5)) << "s = s wrote s";
  }
  EXPECT_EQ("", StoreFault(std::vector<std::string>(statements.begin() + 2, statements.end()), "l_s",
                           "l_t", true));
}

TEST_F(ParserTest, DimInitialValuesAndReturn) {
  ASSERT_EQ(0, Compile("Function f() As String\n"
                       "Dim a, b As Integer = 3\n"
                       "Dim s As String = \"x\"\n"
                       "Return s\n"
                       "End Function\n"));
  EXPECT_TRUE(Errors().empty());
  std::string body = Function("f%s%");
  EXPECT_EQ((std::vector<std::string>{"Store 3, -, l_a", "Store 3, -, l_b"}), Matching(body, "Store 3"));
  EXPECT_EQ("", StoreFault(Matching(body, "\"x\""), "\"x\"", "l_s", true));
  std::vector<std::string> lines = Lines(body);
  size_t value = Position(lines, "Rval l_s");
  ASSERT_LT(value, lines.size());
  EXPECT_EQ("Lock l_s", lines[value - 1]);  // the caller gets its own reference
}

// The top level's Dim code runs before the first main statement; main's exits reach the handler
// and the releases.
TEST_F(ParserTest, TopLevelDimRunsBeforeTheMainStatements) {
  ASSERT_EQ(0, Compile("Dim n As Integer = 5\n"
                       "Sub go()\n"
                       "End Sub\n"
                       "n = 6\n"
                       "Return\n"
                       "n = 7\n"));
  EXPECT_TRUE(Errors().empty());
  std::vector<std::string> lines = Lines(Normalized(Program()));
  size_t five = Position(lines, "Store 5, -, g_n");
  size_t six = Position(lines, "Store 6, -, g_n");
  size_t stop = Position(lines, "Stop");
  size_t method = Position(lines, "Label \"go\"");
  ASSERT_LT(five, lines.size());
  EXPECT_LT(five, six);
  // Return in main: to the end of the statements, past the statement after it
  ASSERT_EQ(0u, lines[six + 1].find("Jump -, -, L"));
  EXPECT_EQ("Store 7, -, g_n", lines[six + 2]);
  EXPECT_EQ("Label " + lines[six + 1].substr(11), lines[six + 3]);
  EXPECT_EQ("Store 0, -, T1", lines[six + 4]);
  EXPECT_EQ("Catch T1", lines[six + 5]);
  EXPECT_LT(stop, method);
}

// The top-level Dims are module properties: main's end releases the counted ones it stores, once.
TEST_F(ParserTest, MainReleasesTheCountedGlobals) {
  ModuleDeclaration* inner = ModuleDeclaration::New();
  inner->SetName(string("Inner"));
  PropertyDeclaration* shared = PropertyDeclaration::New();
  shared->SetName(string("t"));
  shared->SetType(IRDataType(StringType));
  shared->linkName = string("Inner.t");
  inner->AddProperty(shared);
  context->topLevelModule->AddModule(inner);
  context->topLevelModule->AddProperty(shared);  // exported: listed by both modules
  ASSERT_EQ(0, Compile("Dim s As String\nDim i As Integer\nDim o As Object\nReturn\n"));
  EXPECT_TRUE(Errors().empty());
  std::vector<std::string> lines = Lines(Program());
  size_t exit = 0;
  while (exit < lines.size() && lines[exit].compare(0, 17, "Intrn RuntimeExit") != 0) ++exit;
  ASSERT_LT(exit, lines.size());
  std::vector<std::string> releases;
  for (size_t i = Position(lines, "Call \"RuntimeUnhandledException\""); i < exit; ++i) {
    if (lines[i].find("Unlck g_") == 0) releases.push_back(lines[i]);
  }
  // Each once, then each once more in the pass that runs while a destructor left a global set.
  EXPECT_EQ((std::vector<std::string>{"Unlck g_Inner.t", "Unlck g_s", "Unlck g_o", "Unlck g_Inner.t", "Unlck g_s",
                                      "Unlck g_o"}),
            releases);
}
