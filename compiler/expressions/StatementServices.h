// Services of the statement and class compilers that the expression compiler calls. Those built
// here first (the nil test, class records, access rights, property access) move to their own
// units when those are written; the rest are defined there.
#ifndef VQ_COMPILER_EXPRESSIONS_STATEMENTSERVICES_H
#define VQ_COMPILER_EXPRESSIONS_STATEMENTSERVICES_H

#include "compiler/model/DeclarationTable.h"
#include "compiler/model/InterRep.h"
#include "compiler/model/SemBase.h"
#include "foundation/Ref.h"
#include "foundation/string.h"

// The value, or (nil-object checking on, class not Variant) a wrapper whose code raises the
// nil-object exception for a nil value and whose result is the value passed in.
Ref<SemBase> CheckForNilObject(Ref<SemBase> value);
// Code whose PointerType result is the class's run-time record (a call of its __Lookup); an
// unknown class reports 11 and gives code without a result.
Ref<SemBase> LookupClassRecord(string className);
// Whether the code being compiled may use a member of that scope that the owner declares.
bool CurrentlyHasPermissionToAccess(ClassDeclaration* owner, ScopedDeclaration::Scope scope);

// Property access through the object pointer (stored) or the accessors (computed).
Ref<SemBase> CreatePropertyStorageReference(Ref<SemBase> object, PropertyDeclaration* property);
Ref<SemBase> CallPropertyGetter(Ref<SemBase> object, PropertyDeclaration* property);
Ref<SemBase> CallPropertySetter(Ref<SemBase> object, PropertyDeclaration* property, Ref<SemBase> value);

// The value converted to the target's type and stored into it (SwapLocks for counted types,
// Poke through a ByRef target).
void AssignToSymbol(TacAddr const* target, Ref<SemBase> value, Ref<SemBase> code);

#endif
