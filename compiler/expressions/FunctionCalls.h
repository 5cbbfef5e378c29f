// Calls: the result temporary, the arguments with their defaults, ParamArray arrays and ByRef
// addresses, and the call in the shape its dispatch method needs; and the choice among the
// overloads that a name stands for.
#ifndef VQ_COMPILER_EXPRESSIONS_FUNCTIONCALLS_H
#define VQ_COMPILER_EXPRESSIONS_FUNCTIONCALLS_H

#include "compiler/model/DeclarationTable.h"
#include "compiler/model/InterRep.h"
#include "compiler/model/ParserError.h"
#include "compiler/model/SemBase.h"
#include "foundation/Ref.h"
#include "foundation/SimpleVector.h"

// What the context of a name or call does with its value.
enum FunctionResultMode : int32_t {
  ValueRequired = 0,  // the value is used: a Sub is refused (67)
  NoValue = 1,        // a statement: a function (31), a variable or constant (15) is refused
  ValueOptional = 2,  // either
};

// The arguments arrive as one value: empty, a single value, or a SemList; a class method's
// receiver first and an assigned value last, as the callers arranged them.
Ref<SemBase> CompileCall(FunctionDeclaration* method, Ref<SemBase> args);
// A method named through its class (C.M, Super.M): never through the method table.
Ref<SemBase> CompileStaticCall(FunctionDeclaration* method, Ref<SemBase> args);

void CallNormal(FunctionDeclaration* method, Ref<SemBase> args, TacAddr const* result, Ref<SemBase> code);
void CallVtable(FunctionDeclaration* method, Ref<SemBase> args, TacAddr const* result, Ref<SemBase> code);
void CallEvent(FunctionDeclaration* method, Ref<SemBase> args, TacAddr const* result, Ref<SemBase> code);
void CallHardCodedAddress(FunctionDeclaration* method, Ref<SemBase> args, TacAddr const* result,
                          Ref<SemBase> code);

// Every argument's code and conversion in parameter order, then one PutParam per parameter.
void PushAllArguments(FunctionDeclaration* method, Ref<SemBase> args, Ref<SemBase> code);
Ref<SemBase> PushOneArgument(IRDataType const& paramType, Ref<SemBase> arg, Ref<SemBase> code);

// Unlock of a reference-counted temporary before it receives a fresh value, so a loop's earlier
// pass does not leak what it left there.
void ResetReturnTemp(TacAddr const* temp, Ref<SemBase> code);

typedef Ref<SimpleVector<FunctionDeclaration*> > MethodCandidates;

// The method the arguments select, or null. With an error pointer nothing is reported: the code
// it points to is updated with the most telling refusal, or 24 for an ambiguity. Without one an
// ambiguity reports 24 at the current line.
FunctionDeclaration* SelectAppropriateVariant(MethodCandidates candidates, Ref<SemBase> args,
                                              FunctionResultMode mode, CompileErrorCode* error);
// The refusal that rules the method out (67, 31, 7, 6, 9), or 0 when it fits.
CompileErrorCode IsLegalMethodVariant(FunctionDeclaration* method, Ref<SemBase> args,
                                      FunctionResultMode mode);
bool ParamAndArgAreCompatible(IRDataType const& paramType, Ref<SemBase> arg, int* cost);
int CountParameterDefaults(FunctionDeclaration* method);
int CountCallConversions(FunctionDeclaration* method, SimpleVector<Ref<SemBase> >& args);
// -1 prefers a, 1 prefers b, 0 neither.
int CompareMethodVariants(FunctionDeclaration* a, FunctionDeclaration* b, Ref<SemBase> args);

// The items of an argument value in order: none, the one value, or a list's items.
SimpleVector<Ref<SemBase> > ArgumentItems(Ref<SemBase> args);

#endif
