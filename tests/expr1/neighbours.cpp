// Test doubles for routines of other units that the expression compiler calls and that are not
// built yet. Each records its call and gives a small value of the right type, with a marker line
// where the real routine would emit its own code.
#include <string>
#include <vector>

#include "compiler/expressions/Arrays.h"
#include "compiler/expressions/Expressions.h"
#include "compiler/expressions/FunctionCalls.h"
#include "compiler/expressions/TypeConversions.h"
#include "compiler/expressions/TypeConversions_p.h"
#include "compiler/model/Intrinsics.h"
#include "compiler/model/SrcContext.h"
#include "tests/expr1/expr_fixture.h"

std::vector<std::string>& NeighbourLog() {
  static std::vector<std::string> log;
  return log;
}

Ref<SemBase> CompileNew(Ref<SemBase> classType, Ref<SemBase>, bool callConstructor) {
  NeighbourLog().push_back(std::string("CompileNew ") + Std(classType->toString()) + (callConstructor ? " +ctor" : ""));
  Ref<SemBase> result = SemCode::New(classType->GetType(), nullptr);
  result->AddLine(Intrinsic, IntrinsicTacAddr(kIntrinsic_RuntimeNewObject), nilTacAddr, result->GetAddr());
  return result;
}

// Linked for the Catch clause compiler's sake; no expression test reaches it.
Ref<SemBase> CompileIsA(Ref<SemBase>, Ref<SemBase>) {
  NeighbourLog().push_back("CompileIsA");
  return SemCode::New(IRDataType(BooleanType), nullptr);
}
