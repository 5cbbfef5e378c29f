// What the statement compilers call in the expression compiler and in the parser's statement
// wrappers. Those units publish their own headers; until they do, the statements declare the few
// routines they use here, with the same signatures, and include nothing else of theirs.
#ifndef VQ_COMPILER_STATEMENTS_STATEMENTSERVICES_P_H
#define VQ_COMPILER_STATEMENTS_STATEMENTSERVICES_P_H

#include "compiler/model/ParserError.h"
#include "compiler/model/SemBase.h"
#include "compiler/model/datatypes.h"
#include "foundation/Ref.h"

#ifndef VQ_FUNCTION_RESULT_MODE_DEFINED
#define VQ_FUNCTION_RESULT_MODE_DEFINED
// Whether the value of what a lookup finds is used.
enum FunctionResultMode { ValueRequired = 0, NoValue = 1, ValueOptional = 2 };
#endif

// The value converted implicitly to the target type; its code and the conversion go into code.
Ref<SemBase> CompileRefAs(Ref<SemBase> value, IRDataType target, Ref<SemBase> code);
// op is the operator's characters, the first in the high byte ('<' 0x3C, "<=" 0x3C3D).
Ref<SemBase> CompileBinop(Ref<SemBase> left, unsigned long op, Ref<SemBase> right);
// A bare name read, called or (with an assigned value) assigned.
Ref<SemBase> CompileLookup(Ref<SemBase> name, Ref<SemBase> arguments, Ref<SemBase> assigned,
                           FunctionResultMode mode, CompileErrorCode defaultError, bool callKeyword);
// One element of an array, read with or without the bounds check as the options say.
Ref<SemBase> GetArrayElement(Ref<SemBase> array, Ref<SemBase> subscripts);
// object IsA class; an empty class handle tests for any object.
Ref<SemBase> CompileIsA(Ref<SemBase> object, Ref<SemBase> className);

// The code with the debugger line entry in front when debugging code is on.
Ref<SemBase> CompileDebugEntry(Ref<SemBase> code);
// The code followed by the release of the temporaries it made.
Ref<SemBase> FilterTemporaryVariables(Ref<SemBase> code);

#endif
