// What a method body and the main program declare for themselves (Const, Dim), the reserved words
// that may not be declared, and the type nodes: identifiers whose declared type is the type an As
// clause names.
#ifndef VQ_COMPILER_FRONTEND_LOCALDECLARATIONS_H
#define VQ_COMPILER_FRONTEND_LOCALDECLARATIONS_H

#include "compiler/model/SemBase.h"
#include "foundation/Ref.h"
#include "foundation/SimpleVector.h"

// The shared node of a type keyword (its token code), made once per process; null for any other
// code.
Ref<SemBase> BasicType(int token);
// The identifier typed as an object of the class it names; error 63 and any object when no module
// in view declares it.
Ref<SemBase> ClassType(Ref<SemBase> identifier);
// The dimension count of "(,,)": the number of commas plus one, as an Integer literal value.
Ref<SemBase> ArrayRank(Ref<SemBase> commas);
// A new identifier of the node's text whose type is the node's type made an array.
Ref<SemBase> ArrayType(Ref<SemBase> type, Ref<SemBase> dimensions);
// Error 62 at the current line; the placeholder identifier "bogus".
Ref<SemBase> CompileReservedIdentifier();

// Const name = value inside a method; outside one only a missing value is reported. Always null.
Ref<SemBase> CompileConst(Ref<SemBase> name, Ref<SemBase> value);
// One Dim clause: every name of the list with its bounds; the initial value is computed once for all.
Ref<SemBase> CompileDeclaration(Ref<SemBase> names, Ref<SemBase> type, Ref<SemBase> initialValue);
// A property line of a Module block or a class body: error 22 when the block has declared the
// name already. The pre-scan records every declaration, so the block's own list cannot tell.
void VerifyMemberDeclaredOnce(Ref<SemBase> name);
Ref<SemBase> DeclareOneVar(Ref<SemBase> name, SimpleVector<Ref<SemBase> >& bounds, Ref<SemBase> type,
                           Ref<SemBase> initialValue);

#endif
