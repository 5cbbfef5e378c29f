#include "compiler/statements/ExternalDeclarations.h"

#include "compiler/expressions/FunctionCalls.h"
#include "compiler/expressions/Namespaces.h"
#include "compiler/expressions/TypeConversions.h"
#include "compiler/expressions/TypeConversions_p.h"
#include "compiler/model/Intrinsics.h"
#include "compiler/model/ParserError.h"
#include "compiler/model/SrcContext.h"
#include "compiler/statements/Classes.h"
#include "compiler/statements/FlowControlStructures.h"

namespace {

// What the pre-scan files a Declare inside a method body under until its statement is compiled.
const char kLocalDeclareBaseName[] = "% declare";

constexpr long kObjectMethodTableOffset = 0;  // the first word of an object's header
constexpr long kVtableEntrySize = 8;          // function, mangled name

// A String constant seen from here: the method being compiled, the class, then the modules outward.
ConstantDeclaration* LookupVisibleConstant(string const& name) {
  ConstantDeclaration* constant = nullptr;
  if (gContext->currentMethod) constant = gContext->currentMethod->LookupConstant(name);
  if (!constant && gContext->inClass && gContext->currentClass) {
    constant = gContext->currentClass->LookupConstant(name);
  }
  ModuleDeclaration* module = gContext->CurrentModule();
  if (!constant && module) constant = module->LookupConstant(name);
  return constant;
}

}  // namespace

// ---- Declare ----

Ref<SemBase> CompileExternDeclaration(Ref<SemBase> name, Ref<SemBase> library, Ref<SemBase> alias,
                                      Ref<SemBase> parameters, Ref<SemBase> returnType) {
  // A library rejected by CompileExternLib has drawn its error 64 already.
  if (!name || !library) return Ref<SemBase>();
  string linkName = alias ? alias->GetValue().text : name->toString();
  string libraryText = library->GetValue().text;

  FunctionDeclarationListOwner* owner = gContext->currentMethod;
  if (!owner) owner = gContext->CurrentModule();
  Ref<SimpleVector<FunctionDeclaration*> > candidates;
  if (owner) candidates = owner->LookupMethodsByBase(string(kLocalDeclareBaseName), PlainMethods);
  for (uint32_t i = 0; candidates && i < candidates->size(); ++i) {
    FunctionDeclaration* candidate = (*candidates)[i];
    if (!FunctionDeclarationMatches(candidate, linkName, libraryText)) continue;
    // Filed again under the declared name, so that calls after this line find it; its entry under
    // the pre-scan's name stays.
    candidate->SetBaseName(name->toString());
    candidate->SetSourceLibrary(libraryText);
    owner->AddMethod(candidate);
  }

  // An empty library names a routine of the host itself: no type crosses a library boundary.
  if (libraryText.Length() > 0) {
    SimpleVector<Ref<SemBase> > items = ArgumentItems(parameters);
    for (uint32_t i = 0; i < items.size(); ++i) TestTypeForDeclareLegality(items[i]->GetType());
    if (returnType) TestTypeForDeclareLegality(returnType->GetType());
  }
  return Ref<SemBase>();
}

bool FunctionDeclarationMatches(FunctionDeclaration* method, string linkName, string library) {
  if (method->GetName() != linkName) return false;
  string recorded = method->GetSourceLibrary();
  // Bound by an earlier Declare line, the library is resolved text already, neither quoted nor a
  // constant's name: a later line of the same link name and library binds it again.
  if (method->GetBaseName() != kLocalDeclareBaseName) return recorded == library;
  if (recorded.Length() > 0 && recorded[0] == '"') {
    // The lexer's rendering of a string literal: the text between its quotes.
    recorded = mid(recorded, 1, recorded.Length() - 2);
  } else {
    ConstantDeclaration* constant = LookupVisibleConstant(recorded);
    if (!constant) return false;
    recorded = constant->GetValue().text;
  }
  return recorded == library;
}

Ref<SemBase> CompileExternLib(Ref<SemBase> name) {
  ConstantDeclaration* constant = LookupVisibleConstant(name->toString());
  if (!constant || constant->GetType().GetMainType() != StringType) {
    Error(kErrLibraryNotString, name->Location());
    return Ref<SemBase>();
  }
  return SemValue::New(gContext->GetLiteral(constant->GetValue(), constant->GetType()), nullptr);
}

Ref<SemBase> CompileExternAlias(Ref<SemBase> word, Ref<SemBase> text) {
  // Alias is no keyword: the grammar takes any name before the link-name literal.
  if (!word) {
    Error(kErrSyntaxError);
  } else if (word->toString() != "Alias") {
    Error(kErrSyntaxError, word->Location());
  }
  return text;
}

void TestTypeForDeclareLegality(IRDataType type) {
  if (type.GetMainType() == ReferenceType) type = type.AsElement();
  switch (type.GetMainType()) {
    case ArrayDataType: Error(kErrExternalArrayType); break;
    case ObjectType: Error(kErrExternalObjectType); break;
    case StringType: Error(kErrExternalStringType); break;
    default: break;
  }
}

namespace {

struct DeclareTypeName {
  const char* name;
  SimpleDataType type;
  bool result;  // also accepted as a Declare Function's result
};

const DeclareTypeName kDeclareTypeNames[] = {
    {"PString", PStringType, false},     {"CString", CStringType, false}, {"OSType", OSTypeType, false},
    {"Ptr", PtrType, true},              {"WindowPtr", WindowPtrType, false}, {"Short", ShortType, true},
};

// Any other name is a class, which the legality test then refuses with 50.
Ref<SemBase> SetDeclareType(Ref<SemBase> name, bool result) {
  string text = name->toString();
  for (DeclareTypeName const& entry : kDeclareTypeNames) {
    if ((entry.result || !result) && text == entry.name) {
      name->SetType(IRDataType(entry.type));
      return name;
    }
  }
  name->SetType(IRDataType(text));
  return name;
}

}  // namespace

Ref<SemBase> DeclareParamType(Ref<SemBase> name) { return SetDeclareType(name, false); }

Ref<SemBase> DeclareReturnType(Ref<SemBase> name) { return SetDeclareType(name, true); }

// ---- AddressOf ----

bool IsAmbiguousAddressOfOverload(Ref<SimpleVector<FunctionDeclaration*> > candidates) {
  // One method found twice at the front of the list is no choice to make.
  while (candidates->size() > 1) {
    if ((*candidates)[0] != (*candidates)[1]) return true;
    candidates->deleteIdx(0);
  }
  return false;
}

void AddressOfFunction(FunctionDeclaration* method, Ref<SemBase> receiver, Ref<SemBase> result) {
  TacAddr const* address = result->GetAddr();
  switch (method->GetDispatchMethod()) {
    case FunctionDeclaration::NormalDispatch:
      // A Declare gives the unbound raiser's address, as its calls reach it.
      result->AddLine(FuncPtr, gContext->GetLiteral(CalleeLinkName(method)), gContext->GetLiteral(string()), address);
      return;
    case FunctionDeclaration::VtableDispatch:
      break;
    default:
      // An event slot or a host address is no function of the script: nil.
      result->AddLine(Store, gTacZero, nilTacAddr, address);
      return;
  }
  if (!receiver) {
    // No object to read a table from; only after an error.
    result->AddLine(Store, gTacZero, nilTacAddr, address);
    return;
  }

  IRDataType type = receiver->GetType();
  if (type.GetMainType() == ReferenceType) type = type.AsElement();
  Ref<SemBase> object = CompileRefAs(receiver, type, result);
  // A nil receiver raises the nil-object exception instead of reading a table at address 0.
  object = FlattenExpression(result, CheckForNilObject(object));
  ClassDeclaration* cls = FindClass(type.GetClass());
  if (cls && cls->IsInterface()) {
    // The interface's own table in the object's class record, as a call through the interface reads it.
    Ref<SemBase> record = FlattenExpression(result, LookupClassRecord(type.GetClass()));
    result->AddLine(PutParam, object->GetAddr(), nilTacAddr, nilTacAddr);
    result->AddLine(PutParam, record->GetAddr(), nilTacAddr, nilTacAddr);
    result->AddLine(Intrinsic, IntrinsicTacAddr(kIntrinsic_RuntimeLookupInterfaceVtable), nilTacAddr, address);
  } else {
    result->AddLine(PeekI, object->GetAddr(), gContext->GetLiteral(kObjectMethodTableOffset), address);
  }
  result->AddLine(PeekI, address, gContext->GetLiteral(static_cast<long>(method->GetDispatchID()) * kVtableEntrySize),
                  address);
}

Ref<SemBase> CompileAddressOf(Ref<SemBase> name) {
  Ref<SemBase> result = SemCode::New(IRDataType(PtrType), nullptr);
  Ref<SemBase> receiver;
  string text = name->toString();
  Ref<SimpleVector<FunctionDeclaration*> > candidates;
  if (gContext->currentMethod) candidates = gContext->currentMethod->LookupMethodsByBase(text, PlainMethods);
  if (!candidates && gContext->inClass && gContext->currentClass) {
    candidates = gContext->currentClass->LookupMethodsByBase(text, PlainMethods);
    if (candidates && candidates->size() > 0) receiver = CompileSelf();
  }
  ModuleDeclaration* module = gContext->CurrentModule();
  if (!candidates && module) candidates = module->LookupMethodsByBase(text, PlainMethods);
  if (!candidates || candidates->size() == 0) {
    Error(kErrUnknownName, name->Location());
    return result;
  }
  if (IsAmbiguousAddressOfOverload(candidates)) Error(kErrAmbiguous, name->Location());
  AddressOfFunction((*candidates)[0], receiver, result);
  return result;
}

Ref<SemBase> CompileAddressOf(Ref<SemBase> object, Ref<SemBase> name) {
  Ref<SemBase> result = SemCode::New(IRDataType(PtrType), nullptr);
  if (object->IsIdentifier()) {
    Error(kErrSyntaxError, object->Location());
    return result;
  }
  IRDataType type = object->GetType();
  if (type.GetMainType() == ReferenceType) type = type.AsElement();
  if (type.GetMainType() != ObjectType) {
    Error(kErrSyntaxError, object->Location());
    return result;
  }
  // The plain Object type, among others, names no class of the module: no address, no error.
  ModuleDeclaration* module = gContext->CurrentModule();
  ClassDeclaration* cls = module && type.GetClass().Length() > 0 ? module->LookupClass(type.GetClass()) : nullptr;
  if (!cls) return result;
  Ref<SimpleVector<FunctionDeclaration*> > candidates = cls->LookupMethodsByBase(name->toString(), PlainMethods);
  if (!candidates || candidates->size() == 0) {
    Error(kErrUnknownName, name->Location());
    return result;
  }
  if (IsAmbiguousAddressOfOverload(candidates)) Error(kErrAmbiguous, name->Location());
  AddressOfFunction((*candidates)[0], object, result);
  return result;
}
