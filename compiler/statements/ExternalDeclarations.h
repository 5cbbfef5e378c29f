// Declare statements for routines of external libraries, and AddressOf.
#ifndef VQ_COMPILER_STATEMENTS_EXTERNALDECLARATIONS_H
#define VQ_COMPILER_STATEMENTS_EXTERNALDECLARATIONS_H

#include "compiler/model/DeclarationTable.h"
#include "compiler/model/SemBase.h"
#include "compiler/model/datatypes.h"
#include "foundation/Ref.h"
#include "foundation/SimpleVector.h"
#include "foundation/string.h"

// library, alias, parameters and returnType may be null. Always null.
Ref<SemBase> CompileExternDeclaration(Ref<SemBase> name, Ref<SemBase> library, Ref<SemBase> alias,
                                      Ref<SemBase> parameters, Ref<SemBase> returnType);
// The String constant of that name, or null after error 64.
Ref<SemBase> CompileExternLib(Ref<SemBase> name);
Ref<SemBase> CompileExternAlias(Ref<SemBase> word, Ref<SemBase> text);
Ref<SemBase> DeclareParamType(Ref<SemBase> name);
Ref<SemBase> DeclareReturnType(Ref<SemBase> name);
bool FunctionDeclarationMatches(FunctionDeclaration* method, string linkName, string library);
void TestTypeForDeclareLegality(IRDataType type);

Ref<SemBase> CompileAddressOf(Ref<SemBase> name);
Ref<SemBase> CompileAddressOf(Ref<SemBase> object, Ref<SemBase> name);
bool IsAmbiguousAddressOfOverload(Ref<SimpleVector<FunctionDeclaration*> > candidates);
void AddressOfFunction(FunctionDeclaration* method, Ref<SemBase> receiver, Ref<SemBase> result);

#endif
