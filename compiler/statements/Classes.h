// Classes and interfaces: their blocks, support functions and run-time class records, member
// access, properties and events.
#ifndef VQ_COMPILER_STATEMENTS_CLASSES_H
#define VQ_COMPILER_STATEMENTS_CLASSES_H

#include "compiler/model/DeclarationTable.h"
#include "compiler/model/SemBase.h"
#include "foundation/Ref.h"
#include "foundation/string.h"

Ref<SemBase> CompileClass(Ref<SemBase> name);
Ref<SemBase> CompileEndClass(Ref<SemBase> name, Ref<SemBase> table, Ref<SemBase> body);
Ref<SemBase> CompileInheritance(Ref<SemBase> parentName, Ref<SemBase> passThrough);
Ref<SemBase> CompileImplements(Ref<SemBase> interfaceName);
string CreateInstanceInitializer(ClassDeclaration* cls, Ref<SemBase> cache, long tableIndex, Ref<SemBase> body,
                                 Ref<SemBase> classCode);
string CreateInstanceFinalizer(ClassDeclaration* cls, Ref<SemBase> body, Ref<SemBase> classCode);

// The __Lookup function that makes and caches the class's run-time record.
Ref<SemBase> CreateClassRetriever(Ref<SemBase> name, ClassDeclaration* cls, Ref<SemBase> cache, string initName,
                                  string destructorName, string exitName);
string MangledMethodName(FunctionDeclaration* method);
string MangledPropertyName(PropertyDeclaration* property);

Ref<SemBase> CompileInterface(Ref<SemBase> name, Ref<SemBase> body);
Ref<SemBase> CreateInterfaceImplementation(Ref<SemBase> interfaceName, bool inherited);
FunctionDeclaration* FindInterfaceMethodMatch(FunctionDeclaration* interfaceMethod, ClassDeclaration* cls);

// A code value whose result holds the class's run-time record.
Ref<SemBase> LookupClassRecord(string className);
bool CurrentlyHasPermissionToAccess(ClassDeclaration* owner, ScopedDeclaration::Scope scope);

Ref<SemBase> CompileProperty(Ref<SemBase> name, Ref<SemBase> bounds, Ref<SemBase> type);
Ref<SemBase> CompileEvent(Ref<SemBase> name, Ref<SemBase> parameters, Ref<SemBase> returnType, Ref<SemBase> result);
Ref<SemBase> CreatePropertyStorageReference(Ref<SemBase> object, PropertyDeclaration* property);
Ref<SemBase> CallPropertyGetter(Ref<SemBase> object, PropertyDeclaration* property);
Ref<SemBase> CallPropertySetter(Ref<SemBase> object, PropertyDeclaration* property, Ref<SemBase> value);

// Properties declared as Get/Set blocks.
Ref<SemBase> CompilePropertyBlock(Ref<SemBase> name);
Ref<SemBase> CompileEndPropertyBlock(Ref<SemBase> first, Ref<SemBase> second);
void CheckAccessorType(Ref<SemBase> accessorName, bool& isGet, bool& isSet);
void CompilePropertyAccessor(Ref<SemBase> accessorName);
Ref<SemBase> CompileEndPropertyAccessor(Ref<SemBase> startName, Ref<SemBase> endName, Ref<SemBase> table,
                                        Ref<SemBase> body);

#endif
