/*
 * Turns a name in an expression, or on the left of an assignment, into the read, call, store or
 * cast it stands for. CompileLookup searches outward through the scopes that gContext holds as
 * current: locals, method, class, module, then class and module names. The Access functions share
 * one protocol: a non-empty handle is the finished result, an empty one a refusal with its reason
 * in *error, after which the search goes on. A non-empty assigned turns the access into a store.
 * Casts and the operands for Self, Me and Super are built here too and report their errors
 * directly.
 */
#include "compiler/expressions/Namespaces.h"

#include "compiler/expressions/FunctionCalls.h"

#include "compiler/expressions/Arrays.h"
#include "compiler/expressions/TypeConversions.h"
#include "compiler/statements/Assignments.h"
#include "compiler/statements/Classes.h"
#include "compiler/expressions/TypeConversions.h"
#include "compiler/model/Intrinsics.h"
#include "compiler/model/SrcContext.h"
#include "compiler/model/SymbolUtilities.h"

// With args the store goes to one array element, without them to the whole variable. The code
// value has NullType, as an assignment yields nothing to read.
static Ref<SemBase> StoreInto(Ref<SemBase> target, Ref<SemBase> args, Ref<SemBase> assigned) {
  Ref<SemBase> code = SemCode::New(IRDataType(NullType), nullptr);
  if (args) {
    SetArrayElementValue(target, args, assigned, code);
  } else {
    AssignToSymbol(target->GetAddr(), assigned, code);
  }
  return code;
}

// Lets a caller record its reason and return the empty handle in one statement; error must not be
// null.
static Ref<SemBase> Refuse(CompileErrorCode* error, CompileErrorCode code) {
  *error = code;
  return Ref<SemBase>();
}

// True only when a subscript is present and the type is neither an array nor a reference to one:
// x(1) on an Integer gives true, a plain x gives false whatever its type.
bool SubscriptNonArray(Ref<SemBase> args, IRDataType const& type) {
  if (!args) return false;
  if (type.GetMainType() == ArrayDataType) return false;
  return !(type.GetMainType() == ReferenceType && type.GetElementType() == ArrayDataType);
}

// The order of the tests picks the reason: c(1) = 2 is refused as not assignable, not for its
// argument.
Ref<SemBase> AccessConstant(Ref<SemBase> name, ConstantDeclaration* constant, Ref<SemBase> args,
                            Ref<SemBase> assigned, FunctionResultMode mode, CompileErrorCode* error) {
  if (assigned) return Refuse(error, kErrNotAssignable);
  if (args) return Refuse(error, kErrTooManyArguments);
  if (mode == NoValue) return Refuse(error, kErrValueAsStatement);
  return SemValue::New(gContext->GetLiteral(constant->GetValue(), constant->GetType()), &name->Location());
}

// A refusal need not end the lookup: with a local Integer x, x(3) fails here with kErrNotAnArray
// and may still become a call of a method x in an outer scope.
Ref<SemBase> AccessLocalVariable(Ref<SemBase> symbol, Ref<SemBase> args, Ref<SemBase> assigned,
                                 FunctionResultMode mode, CompileErrorCode* error) {
  if (SubscriptNonArray(args, symbol->GetType())) return Refuse(error, kErrNotAnArray);
  // Stores leave before the mode test, which concerns reads alone, so an assignment is accepted in
  // any mode.
  if (assigned) return StoreInto(symbol, args, assigned);
  if (mode == NoValue) return Refuse(error, kErrValueAsStatement);
  if (args) return GetArrayElement(symbol, args);
  return symbol;
}

// Names a stored property of the current object directly by link name and offset; no getter is
// involved, so it serves only properties that are not computed.
static Ref<SemBase> SelfPropertyOperand(PropertyDeclaration* property, SourceLocation const& location) {
  return SemValue::New(gContext->GetObjectSymbolAddr(property->GetType(), property->linkName,
                                                     property->storageOffset),
                       &location);
}

// Reads and writes a property through the implicit Self. A stored property is addressed in place,
// a computed one goes through its getter or setter.
Ref<SemBase> AccessSelfProperty(PropertyDeclaration* property, SourceLocation const& location,
                                Ref<SemBase> args, Ref<SemBase> assigned, FunctionResultMode mode,
                                CompileErrorCode* error) {
  if (SubscriptNonArray(args, property->GetType())) return Refuse(error, kErrNotAnArray);
  if (assigned) {
    if (!property->computed) return StoreInto(SelfPropertyOperand(property, location), args, assigned);
    if (!args) return CallPropertySetter(CompileSelf(), property, assigned);
    // p(i) = v on a computed property does not call the setter: the getter supplies the array and
    // the element is stored into that.
    return StoreInto(CallPropertyGetter(CompileSelf(), property), args, assigned);
  }
  if (mode == NoValue) return Refuse(error, kErrValueAsStatement);
  Ref<SemBase> value = property->computed ? CallPropertyGetter(CompileSelf(), property)
                                          : SelfPropertyOperand(property, location);
  return args ? GetArrayElement(value, args) : value;
}

Ref<SemBase> AccessModuleProperty(PropertyDeclaration* property, SourceLocation const& location,
                                  Ref<SemBase> args, Ref<SemBase> assigned, FunctionResultMode mode,
                                  CompileErrorCode* error) {
  if (SubscriptNonArray(args, property->GetType())) return Refuse(error, kErrNotAnArray);
  // A module's property lives at a static address, so no object is needed to reach it.
  Ref<SemBase> operand =
      SemValue::New(gContext->GetStaticSymbolAddr(property->GetType(), property->linkName), &location);
  if (assigned) return StoreInto(operand, args, assigned);
  if (mode == NoValue) return Refuse(error, kErrValueAsStatement);
  return args ? GetArrayElement(operand, args) : operand;
}

// The same cases as AccessSelfProperty, but the object is an operand given by the caller, so the
// storage is reached through a reference built from it.
Ref<SemBase> AccessInstanceProperty(Ref<SemBase> object, PropertyDeclaration* property,
                                    Ref<SemBase> args, Ref<SemBase> assigned,
                                    FunctionResultMode mode, CompileErrorCode* error) {
  if (SubscriptNonArray(args, property->GetType())) return Refuse(error, kErrNotAnArray);
  if (!assigned) {
    if (mode == NoValue) return Refuse(error, kErrValueAsStatement);
    Ref<SemBase> value = property->computed ? CallPropertyGetter(object, property)
                                            : CreatePropertyStorageReference(object, property);
    return args ? GetArrayElement(value, args) : value;
  }
  Ref<SemBase> code = SemCode::New(IRDataType(NullType), nullptr);
  Ref<SemBase> target;
  if (!property->computed) {
    target = CreatePropertyStorageReference(object, property);
  } else if (!args) {
    // Assigning a whole computed property is entirely the setter's work; there is no target left
    // to store into.
    code->Append(CallPropertySetter(object, property, assigned));
    return code;
  } else {
    target = CallPropertyGetter(object, property);
  }
  if (args) {
    SetArrayElementValue(target, args, assigned, code);
  } else {
    // The target is an expression rather than a plain symbol, so it is flattened into code first;
    // the store that follows uses the resulting address.
    Ref<SemBase> reference = FlattenExpression(code, target);
    AssignToSymbol(reference->GetAddr(), assigned, code);
  }
  return code;
}

// Returns a usable handle even on failure. The result can also be the bare identifier of a class
// or module, which is no value: a caller that cannot take one sets valueOnly. The order of the
// scopes is the shadowing rule, so moving a block changes which declaration a name means.
Ref<SemBase> CompileLookup(Ref<SemBase> name, Ref<SemBase> args, Ref<SemBase> assigned,
                           FunctionResultMode mode, CompileErrorCode defaultError, bool valueOnly) {
  string text = name->toString();
  SourceLocation const& where = name->Location();
  // Refusals overwrite this as the search moves outward, and only the last reason is reported,
  // once, at the end. A name found in no scope keeps defaultError unless a later step replaces it.
  CompileErrorCode error = defaultError;
  // M(1) = 2 considers only methods that take an assigned value, M(1) only the others, so the two
  // groups never compete in overload choice.
  MethodFilter filter = assigned ? AssignsMethods : PlainMethods;
  Ref<SemBase> result;

  // Method scope. FindLocalSymbol answers only symbols of local tables: a method body's, and the
  // main program's handler table, whose Catch variables must be found though no method is open.
  Ref<SemBase> symbol = FindLocalSymbol(name);
  if (symbol) {
    result = AccessLocalVariable(symbol, args, assigned, mode, &error);
    if (result) return result;
  }
  FunctionDeclaration* method = gContext->currentMethod;
  if (method) {
    ConstantDeclaration* constant = method->LookupConstant(text);
    if (constant) {
      result = AccessConstant(name, constant, args, assigned, mode, &error);
      if (result) return result;
    }
    MethodCandidates group = method->LookupMethodsByBase(text, filter);
    if (HasCandidates(group)) {
      result = CallChosenVariant(group, CallRule::Any(), Ref<SemBase>(), Ref<SemBase>(), args, assigned, mode, &error);
      if (result) return result;
      // Replaces the detailed reason from overload choice with the general one; a refusal in an
      // outer scope can still overwrite it.
      error = kErrNoMatchingVariant;
    }
  }

  // Class scope: the class's tables also hold what it inherits.
  ClassDeclaration* cls = gContext->inClass ? gContext->currentClass : nullptr;
  if (cls) {
    PropertyDeclaration* property = cls->LookupProperty(text);
    if (property) {
      result = AccessSelfProperty(property, where, args, assigned, mode, &error);
      if (result) return result;
    }
    ConstantDeclaration* constant = cls->LookupConstant(text);
    if (constant) {
      result = AccessConstant(name, constant, args, assigned, mode, &error);
      if (result) return result;
    }
    MethodCandidates group = cls->LookupMethodsByBase(text, filter);
    // An event is callable by name like a method, so it joins the same group and overload choice
    // decides between them. It is left out for assignments.
    if (!assigned) {
      FunctionDeclaration* event = cls->LookupEvent(text);
      if (event) {
        // The class may have no method of this name, so a list is made for the event alone. If
        // memory is refused the group stays empty and the call below is skipped.
        if (!group) group.BindNewObject(NewNoted<SimpleVector<FunctionDeclaration*>>());
        if (group && !group->push_back(event)) group = MethodCandidates();  // refused: compile failed
      }
    }
    if (HasCandidates(group)) {
      // CompileSelf reports an error when there is no local self, so it is reached only once the
      // class has a candidate; otherwise a module method called where no self exists would raise
      // that error.
      result = CallChosenVariant(group, CallRule::Any(), CompileSelf(), Ref<SemBase>(), args, assigned, mode, &error);
      if (result) return result;
    }
  }

  // Module scope, the enclosing modules included.
  ModuleDeclaration* module = gContext->CurrentModule();
  if (module) {
    PropertyDeclaration* property = module->LookupProperty(text);
    if (property) {
      result = AccessModuleProperty(property, where, args, assigned, mode, &error);
      if (result) return result;
    }
    ConstantDeclaration* constant = module->LookupConstant(text);
    if (constant) {
      result = AccessConstant(name, constant, args, assigned, mode, &error);
      if (result) return result;
    }
    MethodCandidates group = module->LookupMethodsByBase(text, filter);
    result = CallChosenVariant(group, CallRule::Any(), Ref<SemBase>(), Ref<SemBase>(), args, assigned, mode, &error);
    if (result) return result;
  }

  // Class and module names, for a cast or a member access that follows.
  if (!assigned) {
    ClassDeclaration* named = module ? module->LookupClass(text) : nullptr;
    if (named) {
      // Class(value) is a cast, with the argument list as its operand. As a statement its result
      // would be lost, so that form is an error instead.
      if (args && mode != NoValue) return CompileTypecast(named, args);
      if (mode == NoValue) {
        error = kErrResultDropped;
      } else if (valueOnly) {
        error = kErrCallNotMethod;
      } else {
        return name;
      }
    }
    ModuleDeclaration* top = gContext->topLevelModule;
    // Only modules declared at the top level are found by a bare name.
    if (top && top->LookupModule(text)) {
      // A module cannot be a cast target, so arguments after its name are refused.
      if (args) {
        error = kErrTooManyArguments;
      } else if (mode == NoValue) {
        error = kErrResultDropped;
      } else if (valueOnly) {
        error = kErrCallNotMethod;
      } else {
        return name;
      }
    }
    // For a read with valueOnly this reason wins over whatever the scopes above recorded.
    if (valueOnly) error = kErrCallNotMethod;
  }

  Error(error, where);
  return SemCode::New(IRDataType(mode == ValueRequired ? IntegerType : NullType), nullptr);
}

// Self, Me, Super and casts.

static Ref<SemBase> LocalNamed(const char* name) { return FindLocalSymbol(SemIdentifier::New(string(name))); }

// On failure the error is already reported, and the identifier returned only spares callers an
// empty handle.
Ref<SemBase> CompileSelf() {
  Ref<SemBase> self = LocalNamed("self");
  if (self) return self;
  Error(kErrNoSelf);
  return SemIdentifier::New(string("self"));
}

// A local me takes precedence over self; where only self exists, both names mean the same object.
Ref<SemBase> CompileMe() {
  Ref<SemBase> me = LocalNamed("me");
  if (me) return me;
  Ref<SemBase> self = LocalNamed("self");
  if (self) return self;
  Error(kErrNoMe);
  return SemIdentifier::New(string("self"));
}

// Yields the parent's name, not an object, so whatever follows Super is compiled as if the source
// had named the parent class.
Ref<SemBase> CompileSuper() {
  if (!gContext->inClass || !gContext->currentClass) {
    Error(kErrSuperOutsideClass);
    return SemIdentifier::New(string("Object"));
  }
  ClassDeclaration* parent = gContext->currentClass->GetParent();
  if (!parent) {
    Error(kErrSuperWithoutParent);
    return SemIdentifier::New(string("Object"));
  }
  return SemIdentifier::New(parent->GetName());
}

// Builds a run-time checked cast. The returned code value's own address is the temporary that
// receives the object, and its type is the target class.
Ref<SemBase> CompileTypecast(ClassDeclaration* cls, Ref<SemBase> value) {
  Ref<SemBase> result = SemCode::New(IRDataType(cls->GetName()), nullptr);
  if (value && value->IsList()) {
    Error(kErrTooManyArguments, value->Location());
    value = value->GetContents();  // the first item; no code is generated after the error
  }
  // Tested after the list case, so that a list whose first item is missing also ends here. The
  // result then carries no code but still has the target type.
  if (!value) {
    Error(kErrTooFewArguments);
    return result;
  }
  TacAddr const* t = result->GetAddr();
  // Must come before the cast writes to t: when the code runs again, as in a loop, the temporary
  // may still hold the object of the previous pass.
  ResetReturnTemp(t, result);
  // A Variant is tested for what it holds: the object is taken out first (its reference is the
  // temporary's, released like any result). A cast to Variant itself tests the Variant.
  bool unwrap = IsVariant(value->GetType()) && !(cls->GetName() == "Variant");
  IRDataType seenAs = unwrap ? IRDataType(ObjectType) : IRDataType(value->GetType().GetClass());
  Ref<SemBase> object = CompileRefAs(value, seenAs, result);
  Ref<SemBase> record = LookupClassRecord(cls->GetName());
  // The record's code goes in ahead of both PutParam lines, so its address is ready and the two
  // parameters stand directly before the call. The object is passed first, the class record
  // second.
  result->Append(record);
  result->AddLine(PutParam, object->GetAddr(), nilTacAddr, nilTacAddr);
  result->AddLine(PutParam, record->GetAddr(), nilTacAddr, nilTacAddr);
  result->AddLine(Intrinsic, IntrinsicTacAddr(kIntrinsic_RuntimeCheckCast), nilTacAddr, t);
  return result;
}

// The temporary handle holds a reference throughout, so neither object is released midway.
void Swap(Ref<SemBase>& a, Ref<SemBase>& b) {
  Ref<SemBase> t = a;
  a = b;
  b = t;
}

// Exchanges the two pointers; the addresses they point to are untouched.
void Swap(TacAddr const** a, TacAddr const** b) {
  TacAddr const* t = *a;
  *a = *b;
  *b = t;
}
