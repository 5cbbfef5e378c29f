// Names: a bare name resolved through the scopes of the point being compiled (method, class,
// module, then class and module names), the access routines that read, call or store what it
// denotes, and Self, Me, Super and the checked class cast.
#ifndef VQ_COMPILER_EXPRESSIONS_NAMESPACES_H
#define VQ_COMPILER_EXPRESSIONS_NAMESPACES_H

#include "compiler/expressions/FunctionCalls.h"
#include "compiler/model/DeclarationTable.h"
#include "compiler/model/ParserError.h"
#include "compiler/model/SemBase.h"
#include "foundation/Ref.h"

// name, name(args), name = value, name(args) = value and call statements. Refused entries only
// record their reason; when nothing accepts, the last reason (first the default error) is
// reported once at the name. valueOnly (the Call statement) refuses class and module names and
// turns any failure into 89. Never answers an empty handle.
Ref<SemBase> CompileLookup(Ref<SemBase> name, Ref<SemBase> args, Ref<SemBase> assigned,
                           FunctionResultMode mode, CompileErrorCode defaultError, bool valueOnly);

// left.member in its four scopes (class name, module name, object, any other value).
Ref<SemBase> CompileScopeLookup(Ref<SemBase> left, Ref<SemBase> member, Ref<SemBase> args,
                                Ref<SemBase> assigned, FunctionResultMode mode);

// The access routines answer a value when the entry takes the use; otherwise they store the
// refusal through error and answer an empty handle. They never report.
bool SubscriptNonArray(Ref<SemBase> args, IRDataType const& type);
Ref<SemBase> AccessConstant(Ref<SemBase> name, ConstantDeclaration* constant, Ref<SemBase> args,
                            Ref<SemBase> assigned, FunctionResultMode mode, CompileErrorCode* error);
Ref<SemBase> AccessLocalVariable(Ref<SemBase> symbol, Ref<SemBase> args, Ref<SemBase> assigned,
                                 FunctionResultMode mode, CompileErrorCode* error);
Ref<SemBase> AccessSelfProperty(PropertyDeclaration* property, SourceLocation const& location,
                                Ref<SemBase> args, Ref<SemBase> assigned, FunctionResultMode mode,
                                CompileErrorCode* error);
Ref<SemBase> AccessModuleProperty(PropertyDeclaration* property, SourceLocation const& location,
                                  Ref<SemBase> args, Ref<SemBase> assigned, FunctionResultMode mode,
                                  CompileErrorCode* error);
Ref<SemBase> AccessInstanceProperty(Ref<SemBase> object, PropertyDeclaration* property,
                                    Ref<SemBase> args, Ref<SemBase> assigned,
                                    FunctionResultMode mode, CompileErrorCode* error);

// Self, Me, Super; placeholders after 32, 33, 41 and 42 are identifiers.
Ref<SemBase> CompileSelf();
Ref<SemBase> CompileMe();
Ref<SemBase> CompileSuper();
// SomeClass(x): x seen as a SomeClass, tested at run time.
Ref<SemBase> CompileTypecast(ClassDeclaration* cls, Ref<SemBase> value);

void Swap(Ref<SemBase>& a, Ref<SemBase>& b);
void Swap(TacAddr const** a, TacAddr const** b);

#endif
