// The nine members of a Color value.
#ifndef VQ_COMPILER_EXPRESSIONS_COLORS_H
#define VQ_COMPILER_EXPRESSIONS_COLORS_H

#include "compiler/model/SemBase.h"
#include "foundation/Ref.h"
#include "foundation/string.h"

bool IsPotentialColorMethodName(string name);
// The name must be one of the nine.
Ref<SemBase> HandleColorMethodCall(Ref<SemBase> value, Ref<SemBase> name);

#endif
