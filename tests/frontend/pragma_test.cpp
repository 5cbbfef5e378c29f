// Language options and pragmas, called as the grammar and the method compiler call them.
#include "compiler/frontend/Pragmas.h"
#include "compiler/frontend/lexer.h"
#include "tests/frontend/frontend_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The six flags in order, as 0/1 digits: bounds, background, nil, stack, debug, wait cursor.
std::string Flags(const LanguageOptions& o) {
  std::string s;
  for (bool flag : {o.boundsChecking, o.backgroundTasks, o.nilObjectChecking, o.stackOverflowChecking,
                    o.debugCode, o.autoWaitCursorDisabled})
    s += flag ? '1' : '0';
  return s;
}

class PragmaTest : public FrontendTest {
 protected:
  // "#pragma name [True]": the grammar passes a value only for True.
  void Pragma(const char* name, bool isTrue = false) {
    text = std::string("#pragma ") + name + (isTrue ? " True" : "");
    InitLexer(text.c_str());
    GetToken();
    GetToken();
    Ref<SemBase> identifier = yylval;
    Ref<SemBase> value = isTrue ? NewValue() : Ref<SemBase>();
    EXPECT_FALSE(static_cast<bool>(CompilePragma(identifier, value)));
  }
  std::string Options() { return Flags(gContext->languageOptions); }

  std::string text;  // the lexer reads it while the test runs
};

TEST_F(PragmaTest, Defaults) {
  EXPECT_EQ(Flags(LanguageOptions()), "111100");
  EXPECT_EQ(Options(), "111100");
}

TEST_F(PragmaTest, EachPragmaFromTheDefaults) {
  struct Row {
    const char* name;
    bool isTrue;
    const char* options;
  } rows[] = {
      {"disableBoundsChecking", false, "011100"},
      {"disableBackgroundTasks", false, "101100"},
      {"disableAutoWaitCursor", false, "111101"},
      {"disableBoundsChecking", true, "011100"},   // a value is ignored
      {"BoundsChecking", false, "011100"},
      {"BoundsChecking", true, "111100"},
      {"BackgroundTasks", false, "101100"},
      {"StackOverflowChecking", false, "111000"},
      {"NilObjectChecking", false, "110100"},
      {"Debug", true, "111110"},
      {"Debug", false, "111100"},
      {"BindingPart", false, "111100"},
      {"BindingSpecification", true, "111100"},
      {"boundschecking", false, "011100"},
      {"DEBUG", true, "111110"},
  };
  for (const Row& row : rows) {
    gContext->languageOptions = LanguageOptions();
    Pragma(row.name, row.isTrue);
    EXPECT_EQ(Options(), row.options) << row.name << (row.isTrue ? " True" : "");
  }
  EXPECT_EQ(Errors(), std::vector<int>());
}

TEST_F(PragmaTest, FalseTurnsAnOptionOff) {
  // The grammar passes null for False, as for no value.
  Pragma("Debug", true);
  EXPECT_EQ(Options(), "111110");
  Pragma("Debug");
  EXPECT_EQ(Options(), "111100");
}

TEST_F(PragmaTest, UnknownNameReports87AtTheName) {
  InitLexer("x = 1\n#pragma  NoSuchThing True");
  for (int i = 0; i < 6; ++i) GetToken();
  Ref<SemBase> name = yylval;
  GetToken();
  CompilePragma(name, NewValue());
  EXPECT_EQ(Errors(), std::vector<int>{87});
  EXPECT_EQ(ErrorLocations(), std::vector<std::string>{"1:9-1:20"});
  EXPECT_EQ(Options(), "111100");
}

TEST_F(PragmaTest, OptionsActPerMethod) {
  PushPragmas();  // method one starts
  Pragma("StackOverflowChecking");
  Pragma("disableBackgroundTasks");
  EXPECT_EQ(Options(), "101000");
  PopPragmas();  // method one ends
  EXPECT_EQ(Options(), "111100");
  PushPragmas();  // method two starts with the options from before method one
  EXPECT_EQ(Options(), "111100");
  PopPragmas();
  EXPECT_EQ(gContext->pragmaStack.size(), 0u);
}

TEST_F(PragmaTest, ResetRestoresTheMethodsStartingOptions) {
  Pragma("Debug", true);  // among the main statements: stays for the rest of the compile
  PushPragmas();
  Pragma("disableAutoWaitCursor");
  Pragma("BoundsChecking");
  EXPECT_EQ(Options(), "011111");
  Pragma("Reset");
  EXPECT_EQ(Options(), "111110");
  EXPECT_EQ(gContext->pragmaStack.size(), 1u);
  PopPragmas();
  EXPECT_EQ(Options(), "111110");
}

TEST_F(PragmaTest, ResetOutsideMethodsChangesNothing) {
  Pragma("disableBoundsChecking");
  Pragma("Reset");
  EXPECT_EQ(Options(), "011100");
  EXPECT_EQ(Errors(), std::vector<int>());
}

TEST_F(PragmaTest, NestedSavesRestoreInOrder) {
  PushPragmas();
  Pragma("NilObjectChecking");
  PushPragmas();
  Pragma("BoundsChecking");
  EXPECT_EQ(Options(), "010100");
  PopPragmas();
  EXPECT_EQ(Options(), "110100");
  PopPragmas();
  EXPECT_EQ(Options(), "111100");
}

}  // namespace
