// Test-only stand-ins for the grammar actions of the compiler's shares that are not in vqcompiler
// yet (classes, Declare, AddressOf). None is reached by these tests: each
// reports error 3, which no compiler share raises, so a test that reaches one fails.
// Remove each one as soon as vqcompiler defines it.
#include <string>
#include <vector>

#include "compiler/expressions/Expressions.h"
#include "compiler/expressions/Namespaces.h"
#include "compiler/frontend/LocalDeclarations.h"
#include "compiler/model/ParserError.h"
#include "compiler/model/SemBase.h"
#include "compiler/statements/Classes.h"
#include "compiler/statements/ExternalDeclarations.h"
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

Ref<SemBase> CompileAddressOf(Ref<SemBase>) { return Unexpected(); }
Ref<SemBase> CompileAddressOf(Ref<SemBase>, Ref<SemBase>) { return Unexpected(); }
Ref<SemBase> CompileClass(Ref<SemBase>) { return Unexpected(); }
Ref<SemBase> CompileEndClass(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>) { return Unexpected(); }
Ref<SemBase> CompileEvent(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, Ref<SemBase>) { return Unexpected(); }
Ref<SemBase> CompileExternAlias(Ref<SemBase>, Ref<SemBase>) { return Unexpected(); }
Ref<SemBase> CompileExternDeclaration(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, Ref<SemBase>) {
  return Unexpected();
}
Ref<SemBase> CompileExternLib(Ref<SemBase>) { return Unexpected(); }
Ref<SemBase> CompileImplements(Ref<SemBase>) { return Unexpected(); }
Ref<SemBase> CompileInheritance(Ref<SemBase>, Ref<SemBase>) { return Unexpected(); }
Ref<SemBase> CompileInterface(Ref<SemBase>, Ref<SemBase>) { return Unexpected(); }
Ref<SemBase> CompileProperty(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>) { return Unexpected(); }
Ref<SemBase> DeclareParamType(Ref<SemBase>) { return Unexpected(); }
Ref<SemBase> DeclareReturnType(Ref<SemBase>) { return Unexpected(); }
