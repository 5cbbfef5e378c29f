// Stand-ins for the routines of the compiler's other shares, linked into these tests only: each one
// reached reports error 3 and leaves a placeholder, except the few at the end, which give the plain
// answers the parser road needs (locals, same-type values) and report 3 for anything else.
#include "tests/parser/missing_routines.h"

#include <stdio.h>

#include "compiler/expressions/Arrays.h"
#include "compiler/expressions/Expressions.h"
#include "compiler/expressions/FunctionCalls.h"
#include "compiler/expressions/Namespaces.h"
#include "compiler/expressions/TypeConversions.h"
#include "compiler/frontend/lexer.h"
#include "compiler/model/SrcContext.h"
#include "compiler/statements/Assignments.h"
#include "compiler/statements/Classes.h"
#include "compiler/statements/Exceptions.h"
#include "compiler/statements/ExternalDeclarations.h"
#include "compiler/statements/FlowControlStructures.h"

std::vector<std::string>& MissingRoutineTrace() {
  static std::vector<std::string> trace;
  return trace;
}

namespace {

void Reached(const char* name) {
  char entry[128];
  snprintf(entry, sizeof entry, "%s@%d", name, current_line());
  MissingRoutineTrace().push_back(entry);
  Error(kErrMissingRoutine);
}

Ref<SemBase> Placeholder() { return SemCode::New(IRDataType(), nullptr); }

}  // namespace

Ref<SemBase> CompileScopeLookup(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, FunctionResultMode) {
  Reached("CompileScopeLookup");
  return Placeholder();
}

