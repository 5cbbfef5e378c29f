// left.member: through a class name, a module name, an object, or a value of a built-in type.
// Every scope records why a member it found was refused and goes on; the last reason is reported
// once, at the member, when nothing accepts the use.
#include "compiler/expressions/Arrays.h"
#include "compiler/expressions/Colors.h"
#include "compiler/expressions/FunctionCalls.h"
#include "compiler/expressions/Namespaces.h"
#include "compiler/model/SrcContext.h"
#include "compiler/model/SymbolUtilities.h"
#include "compiler/statements/Classes.h"
#include "compiler/statements/FlowControlStructures.h"

namespace {

MethodFilter MemberFilter(Ref<SemBase> assigned) { return assigned ? AssignsMethods : PlainMethods; }
MethodFilter ExtensionFilter(Ref<SemBase> assigned) { return assigned ? ExtendsAssignsMethods : ExtendsMethods; }

Ref<SemBase> Nothing() { return SemCode::New(IRDataType(NullType), nullptr); }

Ref<SemBase> Fail(CompileErrorCode error, Ref<SemBase> member) {
  Error(error, member->Location());
  return Nothing();
}

IRDataType Dereferenced(IRDataType t) { return t.GetMainType() == ReferenceType ? t.AsElement() : t; }

// The ancestor of the current class of that name; the current class itself is none. A parent
// chain that still loops ends when the half-speed walker meets the first.
ClassDeclaration* CurrentAncestorNamed(string const& name) {
  if (!gContext->inClass || !gContext->currentClass) return nullptr;
  ClassDeclaration* slow = gContext->currentClass;
  bool advanceSlow = false;
  for (ClassDeclaration* c = gContext->currentClass->GetParent(); c; c = c->GetParent()) {
    if (c->GetName() == name) return c;
    if (advanceSlow) {
      slow = slow->GetParent();
      if (slow == c) return nullptr;
    }
    advanceSlow = !advanceSlow;
  }
  return nullptr;
}

// The extension methods of the current module and those enclosing it, the left value first.
Ref<SemBase> TryExtensionMethods(Ref<SemBase> left, string const& name, Ref<SemBase> args, Ref<SemBase> assigned,
                                 FunctionResultMode mode, CompileErrorCode* error) {
  ModuleDeclaration* module = gContext->CurrentModule();
  if (!module) return Ref<SemBase>();
  MethodCandidates group = module->LookupMethodsByBase(name, ExtensionFilter(assigned));
  return CallChosenVariant(group, CallRule::Any(), left, Ref<SemBase>(), args, assigned, mode, error);
}

}  // namespace

Ref<SemBase> CompileScopeLookup(Ref<SemBase> left, Ref<SemBase> member, Ref<SemBase> args, Ref<SemBase> assigned,
                                FunctionResultMode mode) {
  if (left->IsIdentifier()) {
    string text = left->toString();
    ModuleDeclaration* current = gContext->CurrentModule();
    if (current && current->LookupClass(text)) return StaticClassScopeLookup(left, member, args, assigned, mode);
    ModuleDeclaration* top = gContext->topLevelModule;
    if (top && top->LookupModule(text)) return ModuleScopeLookup(left, member, args, assigned, mode);
    Error(kErrUnknownName, left->Location());
    return Fail(kErrUnknownName, member);
  }
  if (Dereferenced(left->GetType()).GetMainType() == ObjectType) {
    return InstanceScopeLookup(left, member, args, assigned, mode);
  }
  return IntrinsicScopeLookup(left, member, args, assigned, mode);
}

Ref<SemBase> StaticClassScopeLookup(Ref<SemBase> left, Ref<SemBase> member, Ref<SemBase> args,
                                    Ref<SemBase> assigned, FunctionResultMode mode) {
  string text = member->toString();
  CompileErrorCode error = kErrUnknownName;
  // Parent.Method from a descendant: the parent's own body, without virtual dispatch.
  ClassDeclaration* ancestor = CurrentAncestorNamed(left->toString());
  if (ancestor) {
    MethodCandidates group = ancestor->LookupMethodsByBase(text, MemberFilter(assigned));
    if (HasCandidates(group)) {
      Ref<SemBase> self = FindLocalSymbol(SemIdentifier::New(string("self")));
      Ref<SemBase> call = CallChosenVariant(group, CallRule::Ancestor(ancestor), self, Ref<SemBase>(), args,
                                            assigned, mode, &error);
      if (call) return call;
    }
  }
  // Properties of the class are not reached this way: they belong to its instances.
  ClassDeclaration* cls = gContext->CurrentModule()->LookupClass(left->toString());
  ConstantDeclaration* constant = cls ? cls->LookupConstant(text) : nullptr;
  if (constant) {
    if (CurrentlyHasPermissionToAccess(cls, constant->GetScope())) {
      Ref<SemBase> result = AccessConstant(member, constant, args, assigned, mode, &error);
      if (result) return result;
    } else {
      error = kErrPropertyNotAccessible;
    }
  }
  return Fail(error, member);
}

Ref<SemBase> ModuleScopeLookup(Ref<SemBase> left, Ref<SemBase> member, Ref<SemBase> args, Ref<SemBase> assigned,
                               FunctionResultMode mode) {
  string text = member->toString();
  CompileErrorCode error = kErrUnknownName;
  ModuleDeclaration* module = gContext->topLevelModule->LookupModule(left->toString());
  MethodCandidates group = module->LookupMethodsByBase(text, MemberFilter(assigned));
  Ref<SemBase> call =
      CallChosenVariant(group, CallRule::Module(), Ref<SemBase>(), Ref<SemBase>(), args, assigned, mode, &error);
  if (call) return call;
  // Private module members are refused from anywhere, the module's own code included.
  PropertyDeclaration* property = module->LookupProperty(text);
  if (property) {
    if (property->GetScope() == ScopedDeclaration::PrivateScope) {
      error = kErrPropertyNotAccessible;
    } else {
      Ref<SemBase> result = AccessModuleProperty(property, member->Location(), args, assigned, mode, &error);
      if (result) return result;
    }
  }
  ConstantDeclaration* constant = module->LookupConstant(text);
  if (constant) {
    if (constant->GetScope() == ScopedDeclaration::PrivateScope) {
      error = kErrPropertyNotAccessible;
    } else {
      Ref<SemBase> result = AccessConstant(member, constant, args, assigned, mode, &error);
      if (result) return result;
    }
  }
  return Fail(error, member);
}

Ref<SemBase> InstanceScopeLookup(Ref<SemBase> left, Ref<SemBase> member, Ref<SemBase> args, Ref<SemBase> assigned,
                                 FunctionResultMode mode) {
  string text = member->toString();
  CompileErrorCode error = kErrUnknownName;
  string className = Dereferenced(left->GetType()).GetClass();
  // A plain Object has no class: only extension methods can apply to it.
  ClassDeclaration* cls = className.Length() ? gContext->CurrentModule()->LookupClass(className) : nullptr;
  // Every candidate's list is led by a stand-in or, where nothing follows it, by the value itself,
  // which then only gets read: the checked value stays whole for each lookup.
  left = CheckForNilObject(left);
  Ref<SemBase> result;
  if (cls) {
    MethodCandidates group = cls->LookupMethodsByBase(text, MemberFilter(assigned));
    result = CallChosenVariant(group, CallRule::Member(cls), left, Ref<SemBase>(), args, assigned, mode, &error);
    if (result) return result;
    PropertyDeclaration* property = cls->LookupProperty(text);
    if (property) {
      if (CurrentlyHasPermissionToAccess(cls, property->GetScope())) {
        // The value itself, not a copy: each step of a long o.a.b... chain would copy the code of
        // every step before it. A refusal comes before the value is used, so it stays whole for
        // the lookups below.
        result = AccessInstanceProperty(left, property, args, assigned, mode, &error);
        if (result) return result;
      } else {
        error = kErrPropertyNotAccessible;
      }
    }
    ConstantDeclaration* constant = cls->LookupConstant(text);
    if (constant) {
      if (CurrentlyHasPermissionToAccess(cls, constant->GetScope())) {
        result = AccessConstant(member, constant, args, assigned, mode, &error);
        if (result) return result;
      } else {
        error = kErrPropertyNotAccessible;
      }
    }
    // A dynamic member: Operator_Lookup receives the member's name as a String.
    group = cls->LookupMethodsByBase(string("Operator_Lookup"), MemberFilter(assigned));
    if (HasCandidates(group)) {
      Ref<SemBase> name = SemValue::New(gContext->GetLiteral(text), nullptr);
      result = CallChosenVariant(group, CallRule::Member(cls), left, name, args, assigned, mode, &error);
      if (result) return result;
    }
  }
  result = TryExtensionMethods(left, text, args, assigned, mode, &error);
  if (result) return result;
  Error(error, member->Location());
  return SemCode::New(IRDataType(mode == ValueRequired ? IntegerType : NullType), nullptr);
}

Ref<SemBase> IntrinsicScopeLookup(Ref<SemBase> left, Ref<SemBase> member, Ref<SemBase> args, Ref<SemBase> assigned,
                                  FunctionResultMode mode) {
  string text = member->toString();
  CompileErrorCode error = kErrUnknownName;
  IRDataType t = Dereferenced(left->GetType());
  if (t.GetMainType() == ColorType && IsPotentialColorMethodName(text)) {
    if (args) {
      error = kErrTooManyArguments;
    } else if (assigned) {
      error = kErrNotAssignable;
    } else {
      return HandleColorMethodCall(left, member);
    }
  }
  if (t.GetMainType() == ArrayDataType && IsPotentialArrayMethodName(text)) {
    if (t.GetDimensions() > 1 && !(text == "Shuffle")) {
      error = kErrArrayMethodNeedsOneDimension;
    } else if (assigned) {
      error = kErrUnknownName;
    } else {
      return HandleArrayMethodCall(left, member, args);
    }
  }
  Ref<SemBase> result = TryExtensionMethods(left, text, args, assigned, mode, &error);
  if (result) return result;
  return Fail(error, member);
}
