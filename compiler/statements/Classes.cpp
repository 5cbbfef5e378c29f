#include "compiler/statements/Classes.h"

#include "compiler/expressions/FunctionCalls.h"
#include "compiler/expressions/TypeConversions.h"
#include "compiler/expressions/TypeConversions_p.h"
#include "compiler/model/ParserError.h"
#include "compiler/model/SrcContext.h"

namespace {

// A stored property's field lies behind the object header.
constexpr long kRuntimeObjectHeaderSize = 24;

TacAddr const* LibraryOperand(string const& library) {
  return library.Length() ? gContext->GetLiteral(library) : nilTacAddr;
}

// The receiver of an accessor call as a plain object value, its code moved into the call's.
Ref<SemBase> PrepareReceiver(Ref<SemBase> object, Ref<SemBase> result) {
  if (object->GetType().GetMainType() == ReferenceType) {
    return CompileRefAs(object, object->GetType().AsElement(), result);
  }
  return FlattenExpression(result, object);
}

}  // namespace

// ---- class records and member access ----

Ref<SemBase> LookupClassRecord(string className) {
  ClassDeclaration* cls = FindClass(className);
  Ref<SimpleVector<FunctionDeclaration*> > retrievers;
  if (cls) retrievers = cls->LookupMethodsByBase(string("__Lookup"), PlainMethods);
  if (!retrievers || retrievers->size() == 0) {
    // A class without a retriever has no record to give either.
    Error(kErrUnknownName);
    return SemCode::New(IRDataType(NullType), nullptr);
  }
  return CompileCall((*retrievers)[0], Ref<SemBase>());
}

bool CurrentlyHasPermissionToAccess(ClassDeclaration* owner, ScopedDeclaration::Scope scope) {
  if (scope == ScopedDeclaration::PublicScope) return true;
  ClassDeclaration* current = gContext->currentClass;
  if (!gContext->inClass || !current) return false;
  // By declared name, not by record: string equality ignores case.
  if (current->GetName() == owner->GetName()) return true;
  if (scope == ScopedDeclaration::PrivateScope) return false;
  // Protected: an ancestor's member. The walk also ends on a parent chain that still loops.
  return ClassOrAncestorNamed(current->GetParent(), owner->GetName());
}

// ---- properties ----

Ref<SemBase> CreatePropertyStorageReference(Ref<SemBase> object, PropertyDeclaration* property) {
  Ref<SemBase> result = SemCode::New(property->GetType().AsReference(), nullptr);
  object = FlattenExpression(result, object);
  if (object->GetType().GetMainType() == ReferenceType) {
    // A ByRef object variable: load the object pointer through the reference first.
    Ref<SemBase> pointer = result->NewTemp(object->GetType(), nullptr);
    result->AddLine(PeekO, object->GetAddr(), nilTacAddr, pointer->GetAddr());
    object = pointer;
  }
  result->AddLine(AddI, object->GetAddr(),
                  gContext->GetLiteral(static_cast<long>(property->storageOffset) + kRuntimeObjectHeaderSize),
                  result->GetAddr());
  return result;
}

Ref<SemBase> CallPropertyGetter(Ref<SemBase> object, PropertyDeclaration* property) {
  Ref<SemBase> result = SemCode::New(property->GetType(), nullptr);
  Ref<SemBase> receiver = PrepareReceiver(object, result);
  if (property->getterName.Length() == 0) Error(kErrNoGetter, object->Location());
  result->AddLine(PutParam, receiver->GetAddr(), nilTacAddr, nilTacAddr);
  // The storage offset is the selector: one accessor pair may serve several properties.
  result->AddLine(PutParam, gContext->GetLiteral(static_cast<long>(property->storageOffset)), nilTacAddr,
                  nilTacAddr);
  result->AddLine(Call, gContext->GetLiteral(property->getterName), LibraryOperand(property->getterLibrary),
                  result->GetAddr());
  return result;
}

Ref<SemBase> CallPropertySetter(Ref<SemBase> object, PropertyDeclaration* property, Ref<SemBase> value) {
  Ref<SemBase> result = SemCode::New(IRDataType(NullType), nullptr);
  Ref<SemBase> receiver = PrepareReceiver(object, result);
  if (property->setterName.Length() == 0) Error(kErrNotAssignable, object->Location());
  Ref<SemBase> converted = CompileRefAs(value, property->GetType(), result);
  result->AddLine(PutParam, receiver->GetAddr(), nilTacAddr, nilTacAddr);
  result->AddLine(PutParam, gContext->GetLiteral(static_cast<long>(property->storageOffset)), nilTacAddr,
                  nilTacAddr);
  result->AddLine(PutParam, converted->GetAddr(), nilTacAddr, nilTacAddr);
  result->AddLine(Call, gContext->GetLiteral(property->setterName), LibraryOperand(property->setterLibrary),
                  nilTacAddr);
  return result;
}
