// When actions run: a mid-rule action runs once the symbol before it is shifted, before the lexer
// scans the next token, so it sees the line of its own header as the current line.
#include "compiler/frontend/Parser.h"
#include "compiler/frontend/lexer.h"
#include "compiler/statements/Functions.h"
#include "tests/parser/missing_routines.h"
#include "tests/parser/parser_fixture.h"

#include <stdio.h>

// The link step wraps CompileFunction (see CMakeLists.txt): the wrapper notes the line and whether
// a look-ahead token is held, then calls the real one.
#define VQ_COMPILE_FUNCTION _Z15CompileFunction3RefI7SemBaseES1_S1_S1_
#define VQ_GLUE(a, b) a##b
#define VQ_NAME(prefix, name) VQ_GLUE(prefix, name)

extern "C" void VQ_NAME(__real_, VQ_COMPILE_FUNCTION)(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, Ref<SemBase>);

extern "C" void VQ_NAME(__wrap_, VQ_COMPILE_FUNCTION)(Ref<SemBase> name, Ref<SemBase> parameters,
                                                       Ref<SemBase> returnType, Ref<SemBase> handles) {
  char entry[128];
  snprintf(entry, sizeof entry, "CompileFunction@%d%s", current_line(), yychar == -2 ? "" : " (look-ahead held)");
  MissingRoutineTrace().push_back(entry);
  VQ_NAME(__real_, VQ_COMPILE_FUNCTION)(name, parameters, returnType, handles);
}

// The loop and If compilers are wrapped the same way: each wrapper notes its routine and the line.
using V = Ref<SemBase>;
static void Note(const char* name) {
  char entry[128];
  snprintf(entry, sizeof entry, "%s@%d", name, current_line());
  MissingRoutineTrace().push_back(entry);
}
#define VQ_TRACED(mangled, name, params, args)                      \
  extern "C" V VQ_NAME(__real_, mangled) params;                    \
  extern "C" V VQ_NAME(__wrap_, mangled) params {                   \
    Note(name);                                                     \
    return VQ_NAME(__real_, mangled) args;                          \
  }
VQ_TRACED(_Z16CompileWhileLoop3RefI7SemBaseE, "CompileWhileLoop", (V c), (c))
VQ_TRACED(_Z11CompileExitv, "CompileExit", (), ())
VQ_TRACED(_Z11CompileWend3RefI7SemBaseES1_S1_, "CompileWend", (V c, V h, V b), (c, h, b))
VQ_TRACED(_Z14CompileForLoop3RefI7SemBaseES1_, "CompileForLoop", (V v, V s), (v, s))
VQ_TRACED(_Z11CompileNext3RefI7SemBaseES1_bS1_S1_S1_S1_, "CompileNext",
          (V v, V h, bool d, V l, V s, V b, V n), (v, h, d, l, s, b, n))
VQ_TRACED(_Z9CompileIf3RefI7SemBaseE, "CompileIf", (V c), (c))
VQ_TRACED(_Z12CompileEndIf3RefI7SemBaseES1_S1_S1_S1_, "CompileEndIf", (V c, V h, V t, V e, V f),
          (c, h, t, e, f))

TEST_F(ParserTest, MidRuleActionsRunBeforeTheNextTokenIsScanned) {
  Declare("f", "f");
  const char* text =
      "Sub f()\n"            // 0
      "While 1\n"            // 1
      "Exit\n"               // 2
      "Wend\n"               // 3
      "End Sub\n"            // 4
      "For i = 1 To 2\n"     // 5
      "Next\n"               // 6
      "If 1 Then\n"          // 7
      "End If\n";            // 8
  Parse(text);
  std::vector<std::string> expected = {
      "CompileFunction@0",  // the header's line end is the token last scanned
      "CompileWhileLoop@1", "CompileExit@2", "CompileWend@3",
      "CompileForLoop@5",   "CompileNext@6",
      "CompileIf@7",        "CompileEndIf@8",
  };
  // The stand-ins that the real compilers reach note themselves too; only the wrapped ones count.
  std::vector<std::string> traced;
  for (std::string const& entry : MissingRoutineTrace()) {
    std::string name = entry.substr(0, entry.find('@'));
    for (const char* kept : {"CompileFunction", "CompileWhileLoop", "CompileExit", "CompileWend",
                             "CompileForLoop", "CompileNext", "CompileIf", "CompileEndIf"}) {
      if (name == kept) traced.push_back(entry);
    }
  }
  EXPECT_EQ(expected, traced);
}
