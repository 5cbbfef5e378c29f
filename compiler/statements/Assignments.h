// The store of a value into a variable, property or ByRef parameter.
#ifndef VQ_COMPILER_STATEMENTS_ASSIGNMENTS_H
#define VQ_COMPILER_STATEMENTS_ASSIGNMENTS_H

#include "compiler/model/InterRep.h"
#include "compiler/model/SemBase.h"
#include "foundation/Ref.h"

// Converts the value to the target's type and appends the store to code; counted targets hold the
// new value, locked, before the old one is released. Error 10 for a constant target.
void AssignToSymbol(TacAddr const* target, Ref<SemBase> value, Ref<SemBase> code);

#endif
