#include "compiler/statements/Functions.h"

#include "compiler/expressions/FunctionCalls.h"
#include "compiler/expressions/TypeConversions.h"
#include "compiler/frontend/Miner.h"
#include "compiler/frontend/Parser.h"
#include "compiler/frontend/Pragmas.h"
#include "compiler/model/Intrinsics.h"
#include "compiler/model/LabelUtilities.h"
#include "compiler/model/NameMangler.h"
#include "compiler/model/ParserError.h"
#include "compiler/model/SrcContext.h"
#include "compiler/model/SymbolUtilities.h"
#include "compiler/statements/Exceptions.h"
#include "compiler/statements/Finalization.h"
#include "compiler/statements/Initialization.h"
#include "foundation/SimpleVector.h"

namespace {

// Where the first field lies behind the object header.
constexpr long kRuntimeObjectHeaderSize = 24;

// A parameter list, a single value or null, item by item.
class ItemWalk {
 public:
  explicit ItemWalk(Ref<SemBase> list) : list(list) {
    if (!list) return;
    item = list->IsList() ? list->GetContents() : list;
  }
  Ref<SemBase> Item() const { return item; }
  void Next() { item = list->IsList() ? item->GetNext() : Ref<SemBase>(); }

 private:
  Ref<SemBase> list;
  Ref<SemBase> item;
};

bool IsWord(Ref<SemBase> const& item, const char* word) {
  return item->IsIdentifier() && item->toString() == word;
}

// The parent chain of a class whose body has not been compiled yet may still be cyclic (the class
// compiler cuts a cycle only when it reaches that class): every walk up a chain stops at a class it
// met before.
class AncestorWalk {
 public:
  explicit AncestorWalk(ClassDeclaration* start) : current(start) {}
  ClassDeclaration* Current() const { return current; }
  bool Cycled() const { return cycled; }
  void Next() {
    if (!seen.push_back(current)) {
      current = nullptr;  // refused: the walk could not see a cycle end
      return;
    }
    current = current->GetParent();
    // Chains are a few classes long: a look through those met so far is cheaper than a map.
    for (uint32_t i = 0; current && i < seen.size(); ++i) {
      if (seen[i] == current) {
        current = nullptr;
        cycled = true;
      }
    }
  }

 private:
  ClassDeclaration* current;
  bool cycled = false;
  SimpleVector<ClassDeclaration*> seen;
};

SimpleVector<string> TypeNames(IRDataType const& first, IRDataType const& second) {
  return ErrorWords(first.ToString(), second.ToString());
}

// The modifiers as ValidateParameterModifiers spells them in its error parameters, in slot order.
enum ModifierSlot { kByRef, kByVal, kAssigns, kExtends, kParamArray, kOptional, kModifierSlots };

struct ModifierWord {
  const char* grammarText;  // what the grammar makes of the keyword
  const char* name;         // the spelling in an error's parameters
};

constexpr ModifierWord kModifierWords[kModifierSlots] = {
    {"BYREF", "ByRef"},   {"BYVAL", "ByVal"},           {"ASSIGNS", "Assigns"},
    {"EXTENDS", "Extends"}, {"PARAMARRAY", "ParamArray"}, {"OPTIONAL", "Optional"},
};

// With Optional or a default value, in the order they are reported.
struct OptionalConflict {
  ModifierSlot slot;
  CompileErrorCode error;
};

constexpr OptionalConflict kOptionalConflicts[] = {
    {kByRef, kErrDefaultOnByRef},
    {kParamArray, kErrDefaultOnParamArray},
    {kAssigns, kErrDefaultOnAssigns},
    {kExtends, kErrDefaultOnExtends},
};

// Pairs that error 74 refuses, in the order they are reported.
struct ModifierConflict {
  ModifierSlot first;
  ModifierSlot second;
};

constexpr ModifierConflict kModifierConflicts[] = {
    {kByRef, kParamArray}, {kByRef, kAssigns},       {kByRef, kByVal},
    {kAssigns, kParamArray}, {kAssigns, kExtends}, {kExtends, kParamArray},
};

int SlotOf(Ref<SemBase> const& modifier) {
  for (int i = 0; i < kModifierSlots; ++i) {
    if (IsWord(modifier, kModifierWords[i].grammarText)) return i;
  }
  return kModifierSlots;
}

}  // namespace

string MangleFunctionName(string name, Ref<SemBase> parameters, Ref<SemBase> returnType) {
  for (ItemWalk walk(parameters); walk.Item(); walk.Next()) {
    Ref<SemBase> item = walk.Item();
    if (IsWord(item, "ASSIGNS")) {
      name = AddAssignsDesignatorToName(name);
    } else if (IsWord(item, "EXTENDS")) {
      name = AddExtendsDesignatorToName(name);
    } else if (!item->GetType().Null()) {
      name = AddParameterDescriptionToName(name, item->GetType());
    }
  }
  if (returnType) name = AddReturnTypeDescriptionToName(name, returnType->GetType());
  return name;
}

void CompileFunction(Ref<SemBase> name, Ref<SemBase> parameters, Ref<SemBase> returnType, Ref<SemBase> handles) {
  string linkName = name->toString();
  if (handles) {
    ValidateMethodEventHandler(linkName, name->Location());
    linkName = AddEventDesignatorToName(linkName);
  }
  ClassDeclaration* cls = gContext->inClass ? gContext->currentClass : nullptr;
  if (cls) {
    linkName = QualifyName(cls->GetName(), linkName);
    linkName = AddParameterDescriptionToName(linkName, IRDataType(cls->GetName()));
  }
  linkName = MangleFunctionName(linkName, parameters, returnType);
  if (gContext->inModule) {
    for (ModuleDeclaration* module = gContext->openModule; module; module = module->GetParent()) {
      linkName = QualifyName(module->GetName(), linkName);
    }
  }

  FunctionDeclaration* method = cls ? cls->LookupMethod(linkName) : nullptr;
  ModuleDeclaration* module = gContext->CurrentModule();
  if (!method && module) method = module->LookupMethod(linkName);
  gContext->currentMethod = method;
  if (method) {
    ValidateMethodReturnType(method, name->Location());
  } else {
    Error(kErrUnknownName, name->Location());
  }
  PushPragmas();
}

void ValidateMethodEventHandler(string name, SourceLocation const& location) {
  if (!gContext->inClass || !gContext->currentClass) {
    Error(kErrEventHandlerOutsideClass, location);
    return;
  }
  bool declared = false;
  for (AncestorWalk walk(gContext->currentClass->GetParent()); walk.Current() && !declared; walk.Next()) {
    ClassDeclaration* ancestor = walk.Current();
    declared = ancestor->LookupEvent(name) != nullptr;
    // a class between the declaring ancestor and this one that handles the event takes it
    if (ancestor->LookupHandledEvent(name)) break;
  }
  if (!declared) Error(kErrUnknownHandledEvent, location);
}

bool CompareMethodReturnTypes(IRDataType const& oldType, IRDataType const& newType) {
  if (oldType == newType) return true;
  if (oldType.GetMainType() != ObjectType || newType.GetMainType() != ObjectType) return false;
  ModuleDeclaration* module = gContext->CurrentModule();
  ClassDeclaration* cls = module ? module->LookupClass(newType.GetClass()) : nullptr;
  if (!cls || cls->IsInterface()) return false;
  string wanted = oldType.GetClass();
  AncestorWalk walk(cls);
  for (; walk.Current(); walk.Next()) {
    ClassDeclaration* ancestor = walk.Current()->GetParent();
    if (ancestor && ancestor->GetName() == wanted) return true;
    if (!ancestor) return walk.Current()->LookupImplementedInterface(wanted);
  }
  return false;  // a cyclic chain has no root to ask
}

void ValidateMethodReturnType(FunctionDeclaration* method, SourceLocation const& location) {
  ClassDeclaration* cls = gContext->inClass ? gContext->currentClass : nullptr;
  if (!cls || method->GetType().Null()) return;
  string base = method->GetBaseName();

  ClassDeclaration* parent = cls->GetParent();
  if (parent && method->GetDispatchMethod() == FunctionDeclaration::VtableDispatch &&
      static_cast<uint32_t>(method->GetDispatchID()) < static_cast<uint32_t>(parent->vtableSlotCount)) {
    Ref<SimpleVector<FunctionDeclaration*> > inherited = parent->LookupMethodsByBase(base, PlainMethods);
    for (uint32_t i = 0; inherited && i < inherited->size(); ++i) {
      FunctionDeclaration* old = (*inherited)[i];
      if (old->GetDispatchMethod() != FunctionDeclaration::VtableDispatch) continue;
      if (old->GetDispatchID() != method->GetDispatchID()) continue;
      if (!CompareMethodReturnTypes(old->GetType(), method->GetType())) {
        Error(kErrOverrideReturnTypeMismatch, location, TypeNames(method->GetType(), old->GetType()));
      }
    }
  }

  ModuleDeclaration* module = gContext->CurrentModule();
  for (uint32_t i = 0; module && i < cls->CountImplementedInterfaces(); ++i) {
    ClassDeclaration* iface = module->LookupClass(cls->GetImplementedInterface(i));
    if (!iface) continue;
    Ref<SimpleVector<FunctionDeclaration*> > candidates = iface->LookupMethodsByBase(base, PlainMethods);
    for (uint32_t k = 0; candidates && k < candidates->size(); ++k) {
      FunctionDeclaration* declared = (*candidates)[k];
      if (!SignaturesMatchExactly(declared, method)) continue;
      if (!CompareMethodReturnTypes(declared->GetType(), method->GetType())) {
        Error(kErrInterfaceReturnTypeMismatch, location, TypeNames(method->GetType(), declared->GetType()));
      }
    }
  }
}

bool BlockIsFunction(TacBlock const* block) {
  if (!block || block->IsEmpty()) return false;
  TacLine const* first = block->first;
  return first->opcode == Label && first->a->IsConstant() && first->a->type.GetMainType() == StringType;
}

// ---- parameters ----

// Made at each use, during a compile (see the class names in Classes.cpp).
static const char kSelfName[] = "self";

void AddSelfParameter() {
  if (!gContext->inClass || !gContext->currentClass) return;
  Ref<SemBase> self = SemIdentifier::New(string(kSelfName));
  self->SetType(IRDataType(gContext->currentClass->GetName()));
  AddSymbol(self);
}

Ref<SemBase> CompileMeParam() { return SemIdentifier::New(string("me")); }

void ValidateParameterModifiers(Ref<SemBase> modifiers, Ref<SemBase> defaultValue) {
  Ref<SemBase> slots[kModifierSlots + 1];
  for (ItemWalk walk(modifiers); walk.Item(); walk.Next()) {
    int slot = SlotOf(walk.Item());
    if (slot < kModifierSlots && slots[slot]) {
      SimpleVector<string> word = ErrorWords(string(kModifierWords[slot].name));
      Error(kErrRepeatedModifier, slots[slot]->Location(), word);
    }
    slots[slot] = walk.Item();
  }
  // A default value makes the parameter optional: with Optional too it is no conflict.
  if (defaultValue) slots[kOptional] = defaultValue;

  for (OptionalConflict const& conflict : kOptionalConflicts) {
    if (slots[conflict.slot] && slots[kOptional]) Error(conflict.error, slots[kOptional]->Location());
  }
  for (ModifierConflict const& pair : kModifierConflicts) {
    if (!slots[pair.first] || !slots[pair.second]) continue;
    SimpleVector<string> words =
        ErrorWords(string(kModifierWords[pair.first].name), string(kModifierWords[pair.second].name));
    Error(kErrConflictingModifiers, slots[pair.first]->Location() + slots[pair.second]->Location(), words);
  }
}

Ref<SemBase> CompileParameter(Ref<SemBase> modifiers, Ref<SemBase> name, Ref<SemBase> type,
                              Ref<SemBase> defaultValue) {
  IRDataType written = type->GetType();
  IRDataType declared = written;
  ValidateParameterModifiers(modifiers, defaultValue);
  for (ItemWalk walk(modifiers); walk.Item(); walk.Next()) {
    if (IsWord(walk.Item(), "PARAMARRAY")) {
      if (written.GetMainType() == ArrayDataType) {
        Error(kErrParamArrayOfArray, type->Location());
      } else {
        declared = declared.AsArray(1);
      }
    } else if (IsWord(walk.Item(), "BYREF")) {
      declared = declared.AsReference();
    }
  }
  // The pre-scan keeps the default in the parameter's declaration; here it is only checked.
  if (defaultValue && !ParamAndArgAreCompatible(written, defaultValue, nullptr)) {
    Error(kErrAssignToConstant, defaultValue->Location());
  }
  name->SetType(declared);
  AddDeclaredName(name);
  return ConcatList(modifiers, name);
}

// ---- prolog, epilog and Return ----

Ref<SemBase> CompileFunctionProlog(Ref<SemBase> table, Ref<SemBase> parameters) {
  Ref<SemBase> prolog = SemCode::New(IRDataType(), nullptr);
  if (table) prolog->AddLine(Symbols, table->GetAddr(), nilTacAddr, nilTacAddr);

  bool assignsSeen = false;
  bool paramArraySeen = false;
  bool modifierPending = false;  // the next name carries the Assigns or ParamArray just read
  SimpleVector<TacAddr const*> received;
  for (ItemWalk walk(parameters); walk.Item(); walk.Next()) {
    Ref<SemBase> item = walk.Item();
    Ref<SemBase> symbol = item->IsIdentifier() ? FindLocalSymbol(item) : Ref<SemBase>();
    if (symbol) {
      if (modifierPending) {
        modifierPending = false;
      } else if (paramArraySeen) {
        Error(kErrParameterAfterParamArray, item->Location());
      } else if (assignsSeen) {
        Error(kErrParameterAfterAssigns, item->Location());
      }
      ProhibitSymbolInitialization(item);
      (void)received.push_back(symbol->GetAddr());  // refused: the compile has failed
    } else if (IsWord(item, "ASSIGNS")) {
      if (assignsSeen) Error(kErrSecondAssigns, item->Location());
      assignsSeen = true;
      modifierPending = true;
    } else if (IsWord(item, "EXTENDS")) {
      // only on the very first parameter; a class method's first is self
      if (received.size() > 0) Error(kErrExtendsNotFirst, item->Location());
    } else if (IsWord(item, "PARAMARRAY")) {
      if (assignsSeen) {
        Error(kErrParameterAfterAssigns, item->Location());
      } else if (paramArraySeen) {
        Error(kErrSecondParamArray, item->Location());
      }
      paramArraySeen = true;
      modifierPending = true;
    }
  }

  // The back end numbers the incoming arguments in the order of these lines: the last names the first.
  for (uint32_t i = received.size(); i > 0; --i) prolog->AddLine(GetParam, nilTacAddr, nilTacAddr, received[i - 1]);
  if (table) InitializeSymbols(table, prolog);
  for (uint32_t i = 0; i < received.size(); ++i) {
    if (received[i]->type.RefCounted()) prolog->AddLine(Lock, received[i], nilTacAddr, nilTacAddr);
  }
  LanguageOptions const& options = gContext->languageOptions;
  if (options.stackOverflowChecking) {
    prolog->AddLine(Intrinsic, IntrinsicTacAddr(kIntrinsic_RuntimeCheckStack), nilTacAddr, nilTacAddr);
  }
  if (options.autoWaitCursorDisabled) {
    prolog->AddLine(Intrinsic, IntrinsicTacAddr(kIntrinsic_DisableAutoWaitCursor), nilTacAddr, nilTacAddr);
  }
  return prolog;
}

// A handler block holds its variable's EBP offset in 16 bits, and the catch-all's variable and the
// method-level Catch variables are made after every temporary of the body: a long method would push
// them out of reach. Laid out first, they stay next to EBP whatever the body's size.
unsigned long PlaceHandlerVariablesFirst(TacBlock const& code, Ref<SymbolTable> symbols) {
  SimpleVector<TacAddr const*> variables;
  TacBlockIterator lines(&code);
  while (lines.Next()) {
    TacLine const* line = lines.Value();
    if (line->opcode == HandleException && line->a != nilTacAddr && !variables.push_back(line->a)) return 0;
  }
  symbols->PlaceFirst(variables);
  return variables.size();
}

Ref<SemBase> CompileEndFunction(Ref<SemBase>, Ref<SemBase> table, Ref<SemBase> parameters, Ref<SemBase>,
                                Ref<SemBase> body) {
  Ref<SemBase> method = SemCode::New(IRDataType(), nullptr);
  FunctionDeclaration* declaration = gContext->currentMethod;

  Ref<SemBase> self;
  if (gContext->inClass && gContext->currentClass) {
    Ref<SemBase> name = SemIdentifier::New(string(kSelfName));
    self = FindLocalSymbol(name);
    if (self) {
      name->SetType(self->GetType());
      parameters = ConcatList(name, parameters);
    }
  }

  if (declaration) {
    method->AddLine(Label, gContext->GetLiteral(declaration->GetName()), nilTacAddr, nilTacAddr);
    Ref<SymbolTable> symbols;
    if (table) symbols = gContext->symbolTables->GetTable(static_cast<unsigned long>(table->GetValue().GetSInt32()));
    if (symbols) symbols->SetScopeName(declaration->GetName());

    // Options as they stand at the method's end: a pragma in the body acts on its own method.
    Ref<SemBase> cleanup = SemCode::New(IRDataType(), nullptr);
    FinalizeSymbols(symbols, cleanup);
    if (gContext->languageOptions.autoWaitCursorDisabled) {
      cleanup->AddLine(Intrinsic, IntrinsicTacAddr(kIntrinsic_EnableAutoWaitCursor), nilTacAddr, nilTacAddr);
    }
    // The walk releases what a handler variable held when it stores an exception there, so the
    // catch-all's variable is cleared on entry like the locals: made before the prologue, it is
    // among the variables the prologue clears, and after the cleanup, which must not release it.
    TacAddr const* caught = method->NewTemp(IRDataType(ObjectType), nullptr)->GetAddr();
    method->Append(CompileFunctionProlog(table, parameters));
    if (self) method->AddLine(Baseref, self->GetAddr(), gContext->GetLiteral(kRuntimeObjectHeaderSize), nilTacAddr);
    if (body) method->Append(body);

    IRDataType result = declaration->GetType();
    if (!result.Null()) method->AddLine(PutRetval, result.IsFloat() ? gTacFloatZero : gTacZero, nilTacAddr, nilTacAddr);

    TacAddr const* returnLabel = NewLabel();
    method->AddLine(Label, returnLabel, nilTacAddr, nilTacAddr);
    PatchReturnLabels(*method->Code(), returnLabel);

    method->Append(CompileDebugEntry(MakeDefaultExceptionHandler(cleanup, caught)));
    method->AddLine(Return, nilTacAddr, nilTacAddr, nilTacAddr);
    if (symbols) PlaceHandlerVariablesFirst(*method->Code(), symbols);
  }

  // Also after error 11: the grammar opened the scope and CompileFunction saved the options, so the
  // methods after this one see neither.
  gContext->currentMethod = nullptr;
  PopSymTable();
  PopPragmas();
  method->Temporaries()->deleteAll();  // they live in the method's table
  return method;
}

Ref<SemBase> CompileReturn(Ref<SemBase> value) {
  Ref<SemBase> code = SemCode::New(IRDataType(), nullptr);
  FunctionDeclaration* method = gContext->currentMethod;
  IRDataType result = method ? method->GetType() : IRDataType();
  TacAddr const* returnPoint = gContext->GetLiteral(kFunctionReturnTarget);
  if (value) {
    if (!method) {
      Error(kErrReturnValueOutsideFunction, value->Location());
      return code;
    }
    if (!result.Null()) {
      value = CompileRefAs(value, result, code);
    } else {
      Error(kErrReturnValueOutsideFunction, value->Location());
      value = FlattenExpression(code, value);
    }
    if (result.RefCounted()) code->AddLine(Lock, value->GetAddr(), nilTacAddr, nilTacAddr);
    code->AddLine(PutRetval, value->GetAddr(), nilTacAddr, nilTacAddr);
    code->AddLine(Jump, nilTacAddr, nilTacAddr, returnPoint);
    return code;
  }
  if (!result.Null()) {
    Error(kErrReturnWithoutValue);
    return code;
  }
  code->AddLine(Jump, nilTacAddr, nilTacAddr, returnPoint);
  return code;
}
