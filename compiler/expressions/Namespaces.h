// Names: bare names through the method, class and module scopes; members of classes, modules,
// objects and built-in types; reads and writes of constants, variables and properties; Self, Me
// and Super.
#ifndef VQ_COMPILER_EXPRESSIONS_NAMESPACES_H
#define VQ_COMPILER_EXPRESSIONS_NAMESPACES_H

#include "compiler/expressions/Expressions.h"
#include "compiler/model/DeclarationTable.h"
#include "compiler/model/InterRep.h"
#include "compiler/model/ParserError.h"
#include "compiler/model/SemBase.h"
#include "foundation/Ref.h"

// The read, the call, or with an assigned value the store, of a bare name. With valueOnly (the
// Call keyword) a failed lookup reports 89.
Ref<SemBase> CompileLookup(Ref<SemBase> name, Ref<SemBase> arguments, Ref<SemBase> assignedValue,
                           FunctionResultMode mode, CompileErrorCode defaultError, bool valueOnly);
// left.member in the same way.
Ref<SemBase> CompileScopeLookup(Ref<SemBase> left, Ref<SemBase> member, Ref<SemBase> arguments,
                                Ref<SemBase> assignedValue, FunctionResultMode mode);
Ref<SemBase> StaticClassScopeLookup(Ref<SemBase> left, Ref<SemBase> member, Ref<SemBase> arguments,
                                    Ref<SemBase> assignedValue, FunctionResultMode mode);
Ref<SemBase> ModuleScopeLookup(Ref<SemBase> left, Ref<SemBase> member, Ref<SemBase> arguments,
                               Ref<SemBase> assignedValue, FunctionResultMode mode);
Ref<SemBase> InstanceScopeLookup(Ref<SemBase> left, Ref<SemBase> member, Ref<SemBase> arguments,
                                 Ref<SemBase> assignedValue, FunctionResultMode mode);
Ref<SemBase> IntrinsicScopeLookup(Ref<SemBase> left, Ref<SemBase> member, Ref<SemBase> arguments,
                                  Ref<SemBase> assignedValue, FunctionResultMode mode);

// Each answers the result, or an empty handle after storing its refusal in *error.
bool SubscriptNonArray(Ref<SemBase> arguments, IRDataType const& type);
Ref<SemBase> AccessConstant(Ref<SemBase> name, ConstantDeclaration* constant, Ref<SemBase> arguments,
                            Ref<SemBase> assignedValue, FunctionResultMode mode, CompileErrorCode* error);
Ref<SemBase> AccessLocalVariable(Ref<SemBase> symbol, Ref<SemBase> arguments, Ref<SemBase> assignedValue,
                                 FunctionResultMode mode, CompileErrorCode* error);
Ref<SemBase> AccessSelfProperty(PropertyDeclaration* property, SourceLocation const& location,
                                Ref<SemBase> arguments, Ref<SemBase> assignedValue, FunctionResultMode mode,
                                CompileErrorCode* error);
Ref<SemBase> AccessModuleProperty(PropertyDeclaration* property, SourceLocation const& location,
                                  Ref<SemBase> arguments, Ref<SemBase> assignedValue, FunctionResultMode mode,
                                  CompileErrorCode* error);
Ref<SemBase> AccessInstanceProperty(Ref<SemBase> object, PropertyDeclaration* property, Ref<SemBase> arguments,
                                    Ref<SemBase> assignedValue, FunctionResultMode mode, CompileErrorCode* error);

Ref<SemBase> CompileSelf();
Ref<SemBase> CompileMe();
Ref<SemBase> CompileSuper();
void Swap(Ref<SemBase>& a, Ref<SemBase>& b);
void Swap(TacAddr const** a, TacAddr const** b);

#endif
