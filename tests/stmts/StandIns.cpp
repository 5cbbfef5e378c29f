// Test-only stand-ins for the grammar actions of the compiler's shares that are not in vqcompiler
// yet (member lookup). None is reached by a statement test: each reports error 3, which no
// statement compiler raises, so a test that reaches one fails.
// Remove each one as soon as vqcompiler defines it.
#include <string>
#include <vector>

#include "compiler/expressions/Expressions.h"
#include "compiler/expressions/Namespaces.h"
#include "compiler/model/ParserError.h"
#include "compiler/model/SemBase.h"
#include "tests/parser/missing_routines.h"

static Ref<SemBase> Unexpected() {
  Error(kErrUnused3);
  return SemCode::New(IRDataType(), nullptr);
}

// The parser fixture clears it before each parse.
std::vector<std::string>& MissingRoutineTrace() {
  static std::vector<std::string> trace;
  return trace;
}

Ref<SemBase> CompileScopeLookup(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, FunctionResultMode) {
  return Unexpected();
}
