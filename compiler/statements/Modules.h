// Module blocks.
#ifndef VQ_COMPILER_STATEMENTS_MODULES_H
#define VQ_COMPILER_STATEMENTS_MODULES_H

#include "compiler/model/SemBase.h"
#include "foundation/Ref.h"

// Opens the block's static table and makes the module current; answers the table's number.
Ref<SemBase> CompileModule(Ref<SemBase> name);
// Leaves the module and closes its table; answers the members.
Ref<SemBase> CompileEndModule(Ref<SemBase> head, Ref<SemBase> members);

#endif
