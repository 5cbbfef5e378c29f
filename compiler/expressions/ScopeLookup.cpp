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

// receiver, then the arguments, then the assigned value. Copies: ConcatList extends its first
// list in place, and the caller's list may be needed again by a later step.
Ref<SemBase> ValueList(Ref<SemBase> receiver, Ref<SemBase> args, Ref<SemBase> assigned) {
  Ref<SemBase> list = receiver;
  SimpleVector<Ref<SemBase> > items = ArgumentItems(args);
  for (unsigned int i = 0; i < items.size(); ++i) list = ConcatList(list, items[i]->Clone());
  if (assigned) list = ConcatList(list, assigned->Clone());
  return list;
}

bool HasCandidates(MethodCandidates const& group) { return group && group->size() > 0; }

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

// What overload choice reads of a value, or a copy of it when no stand-in could be made (a
// refused allocation, reported).
Ref<SemBase> ProbeOf(Ref<SemBase> value) {
  Ref<SemBase> standIn = ChoiceStandIn(value);
  return standIn ? standIn : value->Clone();
}

// A value joining the accepted call's list; one still linked into someone's chain brings
// successors that are not ours, and joins as a copy.
Ref<SemBase> Own(Ref<SemBase> value) { return value->GetNext() ? value->Clone() : value; }

// Overload choice reads what each value is, never its code: it runs on a list of stand-ins (the
// receiver's, extra's, the arguments', the assigned value's), and only the accepted call's list
// (CallList) takes the values themselves. A long o.M(1).M(1)... chain or o.M(o.M(...)) nest thus
// copies no earlier code, and the values stay whole for the lookups after a refusal. A receiver
// alone is read as it stands; a list receiver (no lookup makes one) is extended with copies.
Ref<SemBase> ChoiceList(Ref<SemBase> receiver, Ref<SemBase> extra, Ref<SemBase> args, Ref<SemBase> assigned) {
  if (!extra && !args && !assigned) return receiver;
  if (receiver->IsList()) return ValueList(ConcatList(receiver, extra), args, assigned);
  Ref<SemBase> standIn = ChoiceStandIn(receiver);
  Ref<SemBase> list = standIn ? standIn : receiver;  // a refused allocation: the receiver, as it stands
  if (extra) list = ConcatList(list, extra->Clone());
  SimpleVector<Ref<SemBase> > items = ArgumentItems(args);
  for (unsigned int i = 0; i < items.size(); ++i) list = ConcatList(list, ProbeOf(items[i]));
  if (assigned) list = ConcatList(list, ProbeOf(assigned));
  return list;
}

// The accepted call's list, spanning what the choice list spanned. The caller's argument list
// stays as it was: its items join as the chain they already form, and where an assigned value
// would be linked behind the last of them they join as copies (an assignment ends its chain).
Ref<SemBase> CallList(Ref<SemBase> receiver, Ref<SemBase> extra, Ref<SemBase> args, Ref<SemBase> assigned,
                      Ref<SemBase> choice) {
  if (choice == receiver || receiver->IsList()) return choice;
  if (assigned) return ValueList(ConcatList(receiver, extra), args, assigned);
  Ref<SemBase> list = ConcatList(receiver, extra);
  if (args) list = ConcatList(list, args->IsList() ? args : Own(args));
  if (list != receiver) list->IncludeLocation(choice->Location());
  return list;
}

// The extension methods of the current module and those enclosing it, the left value first.
Ref<SemBase> TryExtensionMethods(Ref<SemBase> left, string const& name, Ref<SemBase> args, Ref<SemBase> assigned,
                                 FunctionResultMode mode, CompileErrorCode* error) {
  ModuleDeclaration* module = gContext->CurrentModule();
  if (!module) return Ref<SemBase>();
  MethodCandidates group = module->LookupMethodsByBase(name, ExtensionFilter(assigned));
  if (!HasCandidates(group)) return Ref<SemBase>();
  Ref<SemBase> choice = ChoiceList(left, Ref<SemBase>(), args, assigned);
  FunctionDeclaration* chosen = SelectAppropriateVariant(group, choice, mode, error);
  return chosen ? CompileCall(chosen, CallList(left, Ref<SemBase>(), args, assigned, choice)) : Ref<SemBase>();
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
      Ref<SemBase> callArgs = ValueList(self, args, assigned);
      FunctionDeclaration* chosen = SelectAppropriateVariant(group, callArgs, mode, &error);
      if (chosen) {
        if (CurrentlyHasPermissionToAccess(ancestor, chosen->GetScope())) return CompileStaticCall(chosen, callArgs);
        error = kErrMethodNotAccessible;
      }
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
  if (HasCandidates(group)) {
    Ref<SemBase> callArgs = ValueList(Ref<SemBase>(), args, assigned);
    FunctionDeclaration* chosen = SelectAppropriateVariant(group, callArgs, mode, &error);
    if (chosen) {
      if (chosen->GetScope() != ScopedDeclaration::PrivateScope) return CompileCall(chosen, callArgs);
      error = kErrMethodNotAccessible;
    }
  }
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
    if (HasCandidates(group)) {
      Ref<SemBase> choice = ChoiceList(left, Ref<SemBase>(), args, assigned);
      FunctionDeclaration* chosen = SelectAppropriateVariant(group, choice, mode, &error);
      if (chosen) {
        if (CurrentlyHasPermissionToAccess(cls, chosen->GetScope())) {
          return CompileCall(chosen, CallList(left, Ref<SemBase>(), args, assigned, choice));
        }
        error = kErrMethodNotAccessible;
      }
    }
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
      Ref<SemBase> choice = ChoiceList(left, name, args, assigned);
      FunctionDeclaration* chosen = SelectAppropriateVariant(group, choice, mode, &error);
      if (chosen) {
        if (CurrentlyHasPermissionToAccess(cls, chosen->GetScope())) {
          return CompileCall(chosen, CallList(left, name, args, assigned, choice));
        }
        error = kErrMethodNotAccessible;
      }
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
