// Stand-ins, for linking these tests only, for routines of the compiler's other shares that the
// units linked here reference and that are not built yet. None is reached by these tests: each
// reports error 3, which no test expects.
#include "compiler/expressions/Expressions.h"
#include "compiler/model/ParserError.h"

Ref<SemBase> CompileIsA(Ref<SemBase>, Ref<SemBase>) {
  Error(kErrUnused3);
  return SemCode::New(IRDataType(BooleanType), nullptr);
}
