#include "compiler/statements/Classes.h"

#include "compiler/expressions/Arrays.h"
#include "compiler/expressions/FunctionCalls.h"
#include "compiler/expressions/Namespaces.h"
#include "compiler/expressions/TypeConversions.h"
#include "compiler/expressions/TypeConversions_p.h"
#include "compiler/frontend/Miner.h"
#include "compiler/frontend/Parser.h"
#include "compiler/model/Intrinsics.h"
#include "compiler/model/LabelUtilities.h"
#include "compiler/model/NameMangler.h"
#include "compiler/model/ParserError.h"
#include "compiler/model/SrcContext.h"
#include "compiler/model/SymbolUtilities.h"
#include "compiler/statements/Finalization.h"
#include "compiler/statements/Functions.h"
#include "compiler/statements/Initialization.h"
#include "foundation/stringmap.h"

// Texts are made where they are used, during a compile, whose refusal hook hears a refused one;
// made when the engine is loaded, a refused one would be empty for the life of the process.
const char kLookupName[] = "__Lookup";
const char kExitName[] = "__Exit";
const char kDestructorName[] = "Destructor";
const char kInitName[] = "__Init";
const char kClassTableName[] = "__ctbl";

namespace {

// A stored property's field lies behind the object header.
constexpr long kRuntimeObjectHeaderSize = 24;

// The run-time class record as the retriever fills it; the runtime reads the same offsets.
constexpr long kClassNameOffset = 4;
constexpr long kClassInstanceSizeOffset = 12;
constexpr long kClassInterfaceFlagOffset = 16;
constexpr long kClassInitializerOffset = 20;
constexpr long kClassDestructorOffset = 24;
constexpr long kClassFinalizerOffset = 28;
constexpr long kClassMethodTableOffset = 36;
constexpr long kClassEventTableOffset = 44;
constexpr long kClassPropertyTableOffset = 60;
constexpr long kClassInterfaceEntriesOffset = 68;
constexpr long kInterfaceEntrySize = 12;  // interface record, slot count, method table
constexpr long kInterfaceEntrySlotCountOffset = 4;
constexpr long kInterfaceEntryMethodsOffset = 8;
constexpr long kVtableEntrySize = 8;       // function, mangled name
constexpr long kVtableEntryNameOffset = 4;
constexpr long kPropertyEntrySize = 16;    // mangled name, field offset, 1, 1
constexpr long kPropertyEntryOffsetOffset = 4;
constexpr long kPropertyEntryFlag1Offset = 8;
constexpr long kPropertyEntryFlag2Offset = 12;

Ref<SemBase> NullCode() { return SemCode::New(IRDataType(), nullptr); }

TacAddr const* IntegerLiteral(long value) { return gContext->GetLiteral(value); }

TacAddr const* StringLiteral(string const& text) { return gContext->GetLiteral(text); }

// A function's temporaries live in its own table: nothing after it may release them again.
Ref<SemBase> FinishFunction(Ref<SemBase> function) {
  function->Temporaries()->deleteAll();
  return function;
}

Ref<SymbolTable> TableNumbered(unsigned long n) { return gContext->symbolTables->GetTable(n); }

// A method the class's code makes for the runtime, which calls it with the object alone: the
// initializer and the finalizer (no parameter) reach the fields from the object's field base and
// need no method prolog, as no script code calls them; the wrapper of a destructor (its parameter
// declared in table) has a script method's prolog and clean-up. body is compiled in table.
Ref<SemBase> GeneratedMethod(string const& link, unsigned long table, Ref<SemBase> parameter,
                             IRDataType const& selfType, Ref<SemBase> body) {
  Ref<SemBase> function = NullCode();
  function->AddLine(Label, StringLiteral(link), nilTacAddr, nilTacAddr);
  TacAddr const* tableNumber = IntegerLiteral(static_cast<long>(table));
  if (parameter) {
    function->Append(CompileFunctionProlog(SemValue::New(tableNumber, nullptr), parameter));
    function->Append(body);
    FinalizeSymbols(TableNumbered(table), function);
  } else {
    function->AddLine(Symbols, tableNumber, nilTacAddr, nilTacAddr);
    Ref<SemBase> self = function->NewTemp(selfType, nullptr);
    function->AddLine(GetParam, nilTacAddr, nilTacAddr, self->GetAddr());
    function->AddLine(Baseref, self->GetAddr(), IntegerLiteral(kRuntimeObjectHeaderSize), nilTacAddr);
    function->Append(body);
  }
  function->AddLine(Return, nilTacAddr, nilTacAddr, nilTacAddr);
  return FinishFunction(function);
}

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
  if (cls) retrievers = cls->LookupMethodsByBase(string(kLookupName), PlainMethods);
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

// ---- class blocks ----

// Numbers the inheritance check's walks; a class met twice in one walk closes a loop.
static uint32_t sAncestryWalks = 0;

Ref<SemBase> CompileClass(Ref<SemBase> name) {
  unsigned long table = NewSymTable(LocalStorage, QualifyName(name->toString(), string(kInitName)));
  Ref<SemBase> result = SemValue::New(IntegerLiteral(static_cast<long>(table)), nullptr);
  gContext->inClass = true;
  ModuleDeclaration* module = gContext->CurrentModule();
  ClassDeclaration* cls = module ? module->LookupClass(name->toString()) : nullptr;
  gContext->currentClass = cls;

  if (cls && cls->GetParent()) {
    // Any class met twice closes a loop; it is cut at this class, whose parent the others reach.
    // The walk stops at a class whose chain an earlier walk saw end, so a long chain is walked
    // about once in all rather than once per class on it.
    const uint32_t walk = ++sAncestryWalks;
    ClassDeclaration* c = cls;
    for (; c && !c->ancestryEnds; c = c->GetParent()) {
      if (c->ancestryWalk == walk) {
        Error(kErrCircularInheritance, name->Location());
        cls->SetParent(nullptr);
        cls->ancestryEnds = true;
        break;
      }
      c->ancestryWalk = walk;
    }
    if (!c || c->ancestryEnds) {
      for (ClassDeclaration* d = cls; d && !d->ancestryEnds; d = d->GetParent()) d->ancestryEnds = true;
    }
  }
  return result;
}

Ref<SemBase> CompileInheritance(Ref<SemBase> parentName, Ref<SemBase> passThrough) {
  string text = parentName->toString();
  ClassDeclaration* cls = gContext->currentClass;
  if (cls && cls->GetType().GetClass() != text) Error(kErrConflictingParent, parentName->Location());
  ClassDeclaration* parent = FindClass(text);
  if (!parent) {
    Error(kErrUnknownName, parentName->Location());
  } else if (parent->IsInterface()) {
    Error(kErrInheritsInterface, parentName->Location());
  }
  return passThrough;
}

Ref<SemBase> CompileImplements(Ref<SemBase> interfaceName) {
  ClassDeclaration* iface = FindClass(interfaceName->toString());
  if (!iface) {
    Error(kErrUnknownName, interfaceName->Location());
    return Ref<SemBase>();
  }
  if (!iface->IsInterface()) {
    Error(kErrImplementsNonInterface, interfaceName->Location());
    return Ref<SemBase>();
  }
  return CreateInterfaceImplementation(interfaceName, false);
}

namespace {

// The runtime calls a destructor with the object alone. One whose further parameters are all
// optional is reached through this wrapper, which calls it as a call that leaves them out does:
// each takes its default value. Called by name: the record of each class names its own.
string CreateDestructorCall(ClassDeclaration* cls, FunctionDeclaration* destructor, Ref<SemBase> classCode) {
  if (destructor->GetDispatchMethod() != FunctionDeclaration::NormalDispatch &&
      destructor->GetDispatchMethod() != FunctionDeclaration::VtableDispatch) {
    return string();
  }
  string link = QualifyName(cls->qualifiedName, string("__Destroy"));
  unsigned long table = NewSymTable(LocalStorage, string(""));
  Ref<SemBase> parameter = SemIdentifier::New(string("self"));
  parameter->SetType(IRDataType(cls->GetName()));
  AddDeclaredName(parameter);
  Ref<SemBase> body = FilterTemporaryVariables(CompileStaticCall(destructor, FindLocalSymbol(parameter)));
  classCode->Append(GeneratedMethod(link, table, parameter, parameter->GetType(), body));
  PopSymTable();
  return link;
}

// The destructor's link name: a Sub "~" class name or "Destructor" that takes self alone, or the
// wrapper that calls one taking optional parameters besides; empty when the class has none of its
// own.
string ChooseDestructor(ClassDeclaration* cls, Ref<SemBase> classCode) {
  Ref<SimpleVector<FunctionDeclaration*> > named =
      cls->LookupMethodsByBase(MakeDestructorBaseName(cls->GetName()), PlainMethods);
  Ref<SimpleVector<FunctionDeclaration*> > plain = cls->LookupMethodsByBase(string(kDestructorName), PlainMethods);
  Ref<SimpleVector<FunctionDeclaration*> > candidates = named ? named : plain;
  if (named && plain) {
    for (uint32_t i = 0; i < plain->size(); ++i)
      if (!candidates->push_back((*plain)[i])) break;  // refused: the compile has failed
  }
  if (!candidates) return string();

  Ref<SemBase> self = SemIdentifier::New(cls->GetName());
  self->SetType(IRDataType(cls->GetName()));
  FunctionDeclaration* chosen = SelectAppropriateVariant(candidates, self, NoValue, nullptr);
  if (!chosen) return string();

  // Inherited and not overridden: the parent's record names it already, and each record's
  // destructor runs once.
  ClassDeclaration* parent = cls->GetParent();
  if (parent && chosen->GetDispatchMethod() == FunctionDeclaration::VtableDispatch &&
      parent->LookupMethod(chosen->GetName())) {
    return string();
  }
  if (chosen->CountParameters() > 1) return CreateDestructorCall(cls, chosen, classCode);
  return CalleeLinkName(chosen);
}

}  // namespace

Ref<SemBase> CompileEndClass(Ref<SemBase> name, Ref<SemBase> table, Ref<SemBase> body) {
  Ref<SemBase> code = NullCode();
  if (body && !body->IsList()) body = SemList::New(body);
  ModuleDeclaration* module = gContext->CurrentModule();
  ClassDeclaration* cls = module ? module->LookupClass(name->toString()) : nullptr;

  if (!cls) {
    // No declaration to build a record from: the methods stand alone.
    PopSymTable();
    SimpleVector<Ref<SemBase> > items = ArgumentItems(body);
    for (uint32_t i = 0; i < items.size(); ++i) {
      Ref<SemBase> item = items[i];
      if (BlockIsFunction(item->Code())) code->Append(item);
    }
    gContext->inClass = false;
    return code;
  }

  Ref<SemBase> cache = SemValue::New(
      gContext->GetStaticSymbolAddr(IRDataType(PointerType), QualifyName(cls->qualifiedName, string(kClassTableName))),
      nullptr);
  long tableIndex = table ? static_cast<long>(table->GetValue().GetSInt32()) : 0;
  string initName = CreateInstanceInitializer(cls, cache, tableIndex, body, code);
  PopSymTable();
  string exitName = CreateInstanceFinalizer(cls, body, code);
  string destructorName = ChooseDestructor(cls, code);

  // Every ancestor's interfaces, for the parent's list starts with those it inherited.
  ClassDeclaration* parent = cls->GetParent();
  for (uint32_t i = 0; parent && i < parent->CountImplementedInterfaces(); ++i) {
    code->Append(CreateInterfaceImplementation(SemIdentifier::New(parent->GetImplementedInterface(i)), true));
  }
  code->Append(CreateClassRetriever(name, cls, cache, initName, destructorName, exitName));
  SimpleVector<Ref<SemBase> > items = ArgumentItems(body);
  for (uint32_t i = 0; i < items.size(); ++i) {
    Ref<SemBase> item = items[i];
    if (BlockIsFunction(item->Code())) code->Append(item);
  }
  gContext->inClass = false;
  return code;
}

string CreateInstanceInitializer(ClassDeclaration* cls, Ref<SemBase>, long tableIndex, Ref<SemBase> body,
                                 Ref<SemBase> classCode) {
  // The body's own code, such as the arrays of properties declared with bounds: it was compiled in
  // the initialisation table, and its property operands address the fields from the field base.
  Ref<SemBase> init = NullCode();
  SimpleVector<Ref<SemBase> > items = ArgumentItems(body);
  for (uint32_t i = 0; i < items.size(); ++i) {
    Ref<SemBase> item = items[i];
    TacBlock* block = item->Code();
    if (block && !block->IsEmpty() && !BlockIsFunction(block)) init->Append(item);
  }
  if (init->Code()->IsEmpty()) return string();

  string link = QualifyName(cls->qualifiedName, string(kInitName));
  // No method prolog: the runtime calls it on a zeroed object, never from script code.
  Ref<SemBase> filtered = FilterTemporaryVariables(init);
  // But when a statement guards the release of its temporaries (an array of objects), the counted
  // temporaries start at nil: a raise in one statement resumes at the release of a later one,
  // which finds the temporaries that never got a value.
  Ref<SemBase> zeroing = NullCode();
  Ref<SymbolTable> symbols = TableNumbered(static_cast<unsigned long>(tableIndex));
  if (symbols && filtered->Code() && PlaceHandlerVariablesFirst(*filtered->Code(), symbols) > 0) {
    for (SymbolTableIterator it(symbols); it.Next();) {
      if (it.Value().GetType().RefCounted()) InitializeVariable(it.Value(), zeroing);
    }
  }
  zeroing->Append(filtered);
  classCode->Append(GeneratedMethod(link, static_cast<unsigned long>(tableIndex), Ref<SemBase>(),
                                    IRDataType(ObjectType), zeroing));
  return link;
}

string CreateInstanceFinalizer(ClassDeclaration* cls, Ref<SemBase>, Ref<SemBase> classCode) {
  string link = QualifyName(cls->qualifiedName, string(kExitName));
  unsigned long table = NewSymTable(LocalStorage, string(""));
  Ref<SemBase> releases = NullCode();
  FinalizeClassProperties(cls, releases);
  if (releases->Code()->IsEmpty())
    link = string();
  else
    classCode->Append(GeneratedMethod(link, table, Ref<SemBase>(), IRDataType(cls->GetName()), releases));
  PopSymTable();
  return link;
}

// ---- class record retriever ----

string MangledMethodName(FunctionDeclaration* method) {
  string name = AddReturnTypeDescriptionToName(method->GetBaseName(), method->GetType());
  for (uint32_t i = 0; i < method->CountParameters(); ++i) {
    ParameterDeclaration* parameter = method->GetParameter(i);
    name = AddParameterDescriptionToName(name, parameter->GetType());
    if (parameter->modifier == AssignsModifier) {
      name = AddAssignsDesignatorToName(name);
    } else if (parameter->modifier == ExtendsModifier) {
      name = AddExtendsDesignatorToName(name);
    }
  }
  return name;
}

string MangledPropertyName(PropertyDeclaration* property) {
  return AddReturnTypeDescriptionToName(property->GetName(), property->GetType());
}

namespace {

// The link name of the function that fills the class's entry for one interface.
string InterfaceImplementationName(string className, string interfaceName) {
  ModuleDeclaration* module = gContext->CurrentModule();
  string moduleName = module ? module->GetName() : string();
  return QualifyName(moduleName, QualifyName(AddInterfaceToClassName(className, interfaceName), string(kLookupName)));
}

// The ancestor that declares the event, from the parent upward; null when none does.
FunctionDeclaration* InheritedEvent(ClassDeclaration* cls, string const& eventName) {
  for (ClassDeclaration* c = cls->GetParent(); c && c != cls; c = c->GetParent()) {
    FunctionDeclaration* event = c->LookupEvent(eventName);
    if (event) return event;
  }
  return nullptr;
}

}  // namespace

namespace {

// The lines that fill a class's record once RuntimeNewClass has made it: everything but the head
// that an interface's record has too. record is the cache, which holds the new record.
class RecordFiller {
 public:
  RecordFiller(ClassDeclaration* cls, Ref<SemBase> body, TacAddr const* record)
      : cls(cls), body(body), record(record), word(ReferenceType) {}

  void SupportFunctions(string const& initName, string const& destructorName, string const& exitName) {
    body->AddLine(PokeI, IntegerLiteral(cls->GetStorageSize() + kRuntimeObjectHeaderSize),
                  IntegerLiteral(kClassInstanceSizeOffset), record);
    function = body->NewTemp(word, nullptr);
    struct {
      string const& link;
      long offset;
    } const supports[] = {
        {initName, kClassInitializerOffset},
        {destructorName, kClassDestructorOffset},
        {exitName, kClassFinalizerOffset},
    };
    for (auto const& support : supports) {
      if (support.link.Length() == 0) continue;
      body->AddLine(FuncPtr, StringLiteral(support.link), nilTacAddr, function->GetAddr());
      body->AddLine(PokeI, function->GetAddr(), IntegerLiteral(support.offset), record);
    }
  }

  // Inherited methods are written again: the copied slot may hold an ancestor's override.
  void Methods() {
    Ref<SemBase> methods = TableOf(kClassMethodTableOffset);
    for (uint32_t i = 0; i < cls->CountMethods(); ++i) {
      FunctionDeclaration* method = cls->GetMethod(i);
      if (method->GetDispatchMethod() != FunctionDeclaration::VtableDispatch) continue;
      long slot = static_cast<long>(method->GetDispatchID()) * kVtableEntrySize;
      TacAddr const* mangled = StringLiteral(MangledMethodName(method));
      body->AddLine(FuncPtr, StringLiteral(CalleeLinkName(method)), nilTacAddr, function->GetAddr());
      body->AddLine(PokeI, function->GetAddr(), IntegerLiteral(slot), methods->GetAddr());
      body->AddLine(PokeS, mangled, IntegerLiteral(slot + kVtableEntryNameOffset), methods->GetAddr());
      body->AddLine(Lock, mangled, nilTacAddr, nilTacAddr);
    }
  }

  // An own event's function word stays 0 until a subclass handles it: raising it then does nothing.
  void OwnEvents() {
    if (cls->CountEvents() == 0) return;
    Ref<SemBase> events = TableOf(kClassEventTableOffset);
    for (uint32_t i = 0; i < cls->CountEvents(); ++i) {
      FunctionDeclaration* event = cls->GetEvent(i);
      TacAddr const* eventName = StringLiteral(event->GetBaseName());
      long slot = static_cast<long>(event->GetDispatchID()) * kVtableEntrySize;
      body->AddLine(PokeS, eventName, IntegerLiteral(slot + kVtableEntryNameOffset), events->GetAddr());
      body->AddLine(Lock, eventName, nilTacAddr, nilTacAddr);
    }
  }

  // The handler goes into the declaring ancestor's slot; the slot keeps that ancestor's name.
  void HandledEvents() {
    if (cls->CountHandledEvents() == 0) return;
    Ref<SemBase> events = TableOf(kClassEventTableOffset);
    Ref<SemBase> handler = body->NewTemp(word, nullptr);
    for (uint32_t i = 0; i < cls->CountHandledEvents(); ++i) {
      HandledEvent* handled = cls->GetHandledEvent(i);
      // The method compiler reported 39 for an event no ancestor declares: no code runs.
      FunctionDeclaration* event = InheritedEvent(cls, handled->GetEventName());
      if (!event) break;
      long slot = static_cast<long>(event->GetDispatchID()) * kVtableEntrySize;
      body->AddLine(FuncPtr, StringLiteral(handled->GetHandlerName()), nilTacAddr, handler->GetAddr());
      body->AddLine(PokeI, handler->GetAddr(), IntegerLiteral(slot), events->GetAddr());
    }
  }

  // Own properties only: the parent's entries were copied with its table.
  void Properties() {
    Ref<SemBase> properties = TableOf(kClassPropertyTableOffset);
    TacAddr const* at = properties->GetAddr();
    ClassDeclaration* parent = cls->GetParent();
    int32_t firstOwnSlot = parent ? parent->propertySlotCount : 0;
    for (uint32_t i = 0; i < cls->CountProperties(); ++i) {
      PropertyDeclaration* property = cls->GetProperty(i);
      if (property->slot == -1 || property->slot < firstOwnSlot) continue;
      long entry = static_cast<long>(property->slot) * kPropertyEntrySize;
      body->AddLine(PokeS, StringLiteral(MangledPropertyName(property)), IntegerLiteral(entry), at);
      body->AddLine(PokeI, IntegerLiteral(property->storageOffset + kRuntimeObjectHeaderSize),
                    IntegerLiteral(entry + kPropertyEntryOffsetOffset), at);
      body->AddLine(PokeI, gTacOne, IntegerLiteral(entry + kPropertyEntryFlag1Offset), at);
      body->AddLine(PokeI, gTacOne, IntegerLiteral(entry + kPropertyEntryFlag2Offset), at);
    }
  }

  // Inherited entries were copied from the superclass: each is filled anew with this class's methods.
  void Interfaces() {
    if (cls->CountImplementedInterfaces() == 0) return;
    Ref<SemBase> entry = body->NewTemp(word, nullptr);
    body->AddLine(AddI, record, IntegerLiteral(kClassInterfaceEntriesOffset), entry->GetAddr());
    for (uint32_t i = 0; i < cls->CountImplementedInterfaces(); ++i) {
      string implementation = InterfaceImplementationName(cls->GetName(), cls->GetImplementedInterface(i));
      body->AddLine(PutParam, entry->GetAddr(), nilTacAddr, nilTacAddr);
      body->AddLine(Call, StringLiteral(implementation), nilTacAddr, nilTacAddr);
      body->AddLine(AddI, entry->GetAddr(), IntegerLiteral(kInterfaceEntrySize), entry->GetAddr());
    }
  }

 private:
  Ref<SemBase> TableOf(long offset) {
    Ref<SemBase> table = body->NewTemp(word, nullptr);
    body->AddLine(PeekI, record, IntegerLiteral(offset), table->GetAddr());
    return table;
  }

  ClassDeclaration* cls;
  Ref<SemBase> body;
  TacAddr const* record;
  IRDataType word;         // a table or function address, not reference counted
  Ref<SemBase> function;   // the address of each function the record names
};

}  // namespace

Ref<SemBase> CreateClassRetriever(Ref<SemBase> name, ClassDeclaration* cls, Ref<SemBase> cache, string initName,
                                  string destructorName, string exitName) {
  string link = QualifyName(name->toString(), string(kLookupName));
  for (ModuleDeclaration* module = gContext->CurrentModule(); module; module = module->GetParent()) {
    link = QualifyName(module->GetName(), link);
  }
  Ref<SemBase> head = NullCode();
  head->AddLine(Label, StringLiteral(link), nilTacAddr, nilTacAddr);
  if (!cls) {
    head->AddLine(Return, nilTacAddr, nilTacAddr, nilTacAddr);
    return head;
  }

  unsigned long table = NewSymTable(LocalStorage, string(""));
  Ref<SemBase> body = NullCode();
  TacAddr const* made = NewLabel();
  TacAddr const* record = cache->GetAddr();

  // Later calls find the record made and return it at once.
  body->AddLine(IfNEI, record, gTacZero, made);
  TacAddr const* superclass = gTacZero;
  string parentName = cls->GetType().GetClass();
  if (parentName.Length() > 0) {
    // Records of a chain are made root first: RuntimeNewClass copies the finished parent's tables.
    Ref<SemBase> parentRecord = FlattenExpression(body, LookupClassRecord(parentName));
    superclass = parentRecord->GetAddr();
    // Nil: making it raised, and this call returns to the handler, the record still unmade.
    body->AddLine(IfEQI, superclass, gTacZero, made);
  }
  body->AddLine(PutParam, superclass, nilTacAddr, nilTacAddr);
  body->AddLine(PutParam, IntegerLiteral(cls->vtableSlotCount), nilTacAddr, nilTacAddr);
  body->AddLine(PutParam, IntegerLiteral(static_cast<long>(cls->CountImplementedInterfaces())), nilTacAddr,
                nilTacAddr);
  body->AddLine(PutParam, IntegerLiteral(static_cast<long>(cls->GetEventTableSlotCount())), nilTacAddr, nilTacAddr);
  body->AddLine(PutParam, IntegerLiteral(cls->normalMethodCount), nilTacAddr, nilTacAddr);
  body->AddLine(PutParam, IntegerLiteral(cls->propertySlotCount), nilTacAddr, nilTacAddr);
  body->AddLine(Intrinsic, IntrinsicTacAddr(kIntrinsic_RuntimeNewClass), nilTacAddr, record);
  // Refused, it raised: the handler lies in a caller, so the code here still runs and must not
  // fill a record that is not there.
  body->AddLine(IfEQI, record, gTacZero, made);

  TacAddr const* className = StringLiteral(name->toString());
  body->AddLine(PokeS, className, IntegerLiteral(kClassNameOffset), record);
  body->AddLine(Lock, className, nilTacAddr, nilTacAddr);
  body->AddLine(PokeI, IntegerLiteral(cls->IsInterface() ? 1 : 0), IntegerLiteral(kClassInterfaceFlagOffset), record);
  // An interface's record keeps its zeroed method table: calls go through the classes' entries.
  if (!cls->IsInterface()) {
    RecordFiller fill(cls, body, record);
    fill.SupportFunctions(initName, destructorName, exitName);
    fill.Methods();
    fill.OwnEvents();
    fill.HandledEvents();
    fill.Properties();
    fill.Interfaces();
  }
  body->AddLine(Label, made, nilTacAddr, nilTacAddr);

  head->Append(CompileFunctionProlog(SemValue::New(IntegerLiteral(static_cast<long>(table)), nullptr), Ref<SemBase>()));
  head->Append(body);
  FinalizeSymbols(TableNumbered(table), head);
  head->AddLine(PutRetval, record, nilTacAddr, nilTacAddr);
  head->AddLine(Return, nilTacAddr, nilTacAddr, nilTacAddr);
  PopSymTable();
  return FinishFunction(head);
}

// ---- interfaces ----

Ref<SemBase> CompileInterface(Ref<SemBase> name, Ref<SemBase> body) {
  if (!body) body = NullCode();
  ClassDeclaration* iface = FindClass(name->toString());
  if (iface) {
    // Interfaces stand at the top level only: the cache's name is never module-qualified.
    Ref<SemBase> cache = SemValue::New(
        gContext->GetStaticSymbolAddr(IRDataType(PointerType), QualifyName(name->toString(), string(kClassTableName))),
        nullptr);
    body->Append(CreateClassRetriever(name, iface, cache, string(), string(), string()));
  }
  PopSymTable();
  return body;
}

FunctionDeclaration* FindInterfaceMethodMatch(FunctionDeclaration* interfaceMethod, ClassDeclaration* cls) {
  Ref<SimpleVector<FunctionDeclaration*> > candidates =
      cls->LookupMethodsByBase(interfaceMethod->GetBaseName(), AllMethods);
  for (uint32_t i = 0; candidates && i < candidates->size(); ++i) {
    if (SignaturesMatchExactly(interfaceMethod, (*candidates)[i])) return (*candidates)[i];
  }
  return nullptr;
}

namespace {

// An inherited interface whose method an ancestor implements with a Private method: the class
// does not inherit that method, but the slot must still reach it.
FunctionDeclaration* FindInheritedImplementation(FunctionDeclaration* interfaceMethod, ClassDeclaration* cls) {
  for (ClassDeclaration* c = cls->GetParent(); c && c != cls; c = c->GetParent()) {
    FunctionDeclaration* match = FindInterfaceMethodMatch(interfaceMethod, c);
    if (match) return match;
  }
  return nullptr;
}

}  // namespace

Ref<SemBase> CreateInterfaceImplementation(Ref<SemBase> interfaceName, bool inherited) {
  Ref<SemBase> function = NullCode();
  if (!interfaceName) return function;  // refused: the compile has failed
  ClassDeclaration* iface = FindClass(interfaceName->toString());
  ClassDeclaration* cls = gContext->currentClass;
  // A name in the parent's list that names no interface drew 11 at the parent's clause: no code runs.
  if (!iface || !cls) return function;

  string shortName = AddInterfaceToClassName(cls->GetName(), iface->GetName());
  unsigned long table = NewSymTable(LocalStorage, string(""));
  function->AddLine(Label, StringLiteral(InterfaceImplementationName(cls->GetName(), iface->GetName())),
                    nilTacAddr, nilTacAddr);
  Ref<SemBase> parameter = SemIdentifier::New(shortName);
  parameter->SetType(IRDataType(ReferenceType));
  AddDeclaredName(parameter);
  Ref<SemBase> local = FindLocalSymbol(parameter);
  TacAddr const* entry = local ? local->GetAddr() : nilTacAddr;  // unfound: its store was refused

  Ref<SemBase> body = NullCode();
  IRDataType word(ReferenceType);
  Ref<SemBase> methods = body->NewTemp(word, nullptr);
  Ref<SemBase> address = body->NewTemp(word, nullptr);
  Ref<SemBase> record = FlattenExpression(body, LookupClassRecord(iface->GetName()));
  // A nil record or table: making it raised, and this call returns to a handler in a caller, so
  // nothing more is filled in.
  TacAddr const* done = NewLabel();
  body->AddLine(IfEQI, record->GetAddr(), gTacZero, done);
  TacAddr const* slotCount = IntegerLiteral(iface->vtableSlotCount);
  body->AddLine(PokeI, record->GetAddr(), gTacZero, entry);
  body->AddLine(PokeI, slotCount, IntegerLiteral(kInterfaceEntrySlotCountOffset), entry);
  body->AddLine(PutParam, slotCount, nilTacAddr, nilTacAddr);
  body->AddLine(Intrinsic, IntrinsicTacAddr(kIntrinsic_RuntimeNewVtable), nilTacAddr, methods->GetAddr());
  body->AddLine(IfEQI, methods->GetAddr(), gTacZero, done);
  body->AddLine(PokeI, methods->GetAddr(), IntegerLiteral(kInterfaceEntryMethodsOffset), entry);

  for (uint32_t i = 0; i < iface->CountMethods(); ++i) {
    FunctionDeclaration* wanted = iface->GetMethod(i);
    if (wanted->GetDispatchMethod() != FunctionDeclaration::VtableDispatch) continue;
    FunctionDeclaration* match = FindInterfaceMethodMatch(wanted, cls);
    if (!match && inherited) match = FindInheritedImplementation(wanted, cls);
    if (!match) {
      if (!inherited) Error(kErrMissingInterfaceMethod, interfaceName->Location());
      continue;
    }
    long slot = static_cast<long>(wanted->GetDispatchID()) * kVtableEntrySize;
    TacAddr const* mangled = StringLiteral(MangledMethodName(match));
    body->AddLine(FuncPtr, StringLiteral(CalleeLinkName(match)), nilTacAddr, address->GetAddr());
    body->AddLine(PokeI, address->GetAddr(), IntegerLiteral(slot), methods->GetAddr());
    body->AddLine(PokeS, mangled, IntegerLiteral(slot + kVtableEntryNameOffset), methods->GetAddr());
    body->AddLine(Lock, mangled, nilTacAddr, nilTacAddr);
  }
  body->AddLine(Label, done, nilTacAddr, nilTacAddr);

  function->Append(CompileFunctionProlog(SemValue::New(IntegerLiteral(static_cast<long>(table)), nullptr), parameter));
  function->Append(body);
  FinalizeSymbols(TableNumbered(table), function);
  function->AddLine(Return, nilTacAddr, nilTacAddr, nilTacAddr);
  PopSymTable();
  return FinishFunction(function);
}

// ---- properties and events ----

Ref<SemBase> CompileProperty(Ref<SemBase> name, Ref<SemBase> bounds, Ref<SemBase> type) {
  VerifyUniqueName(name);
  if (!bounds) return NullCode();
  SimpleVector<Ref<SemBase> > upperBounds = ArgumentItems(bounds);
  // Runs in the class's initialiser: every new object gets its own array.
  Ref<SemBase> array = AllocateNewArray(upperBounds, type->GetType(), ResultTemp::Fresh);
  return CompileLookup(name, Ref<SemBase>(), array, NoValue, kErrUnknownName, false);
}

Ref<SemBase> CompileEvent(Ref<SemBase> name, Ref<SemBase>, Ref<SemBase>, Ref<SemBase> result) {
  string text = name->toString();
  ClassDeclaration* start = gContext->inClass ? gContext->currentClass : nullptr;
  int visible = 0;
  for (ClassDeclaration* c = start; c; c = c->GetParent()) {
    for (uint32_t i = 0; i < c->CountEvents(); ++i) {
      if (c->GetEvent(i)->GetBaseName() == text) ++visible;
    }
    // A class that handles the event hides the declarations above it.
    if (c->LookupHandledEvent(text)) break;
    if (c->GetParent() == start) break;
  }
  // The pre-scan added the event being declared: a second one is visible.
  if (visible > 1) Error(kErrClashesWithEvent, name->Location());
  return result;
}

void CheckAccessorType(Ref<SemBase> accessorName, bool& isGet, bool& isSet) {
  isGet = false;
  isSet = false;
  string word = accessorName->toString();
  if (word == "Get") {
    isGet = true;
  } else if (word == "Set") {
    isSet = true;
  } else {
    SimpleVector<string> parameters = ErrorWords(word);
    Error(kErrBadAccessorName, accessorName->Location(), parameters);
  }
}

Ref<SemBase> CompilePropertyBlock(Ref<SemBase> name) {
  VerifyUniqueName(name);
  ClassDeclaration* cls = gContext->inClass ? gContext->currentClass : nullptr;
  gContext->currentProperty = cls ? cls->LookupProperty(name->toString()) : nullptr;
  return name;
}

Ref<SemBase> CompileEndPropertyBlock(Ref<SemBase>, Ref<SemBase> second) {
  gContext->currentProperty = nullptr;
  return second;
}

namespace {

struct AccessorHead {
  Ref<SemBase> name;
  Ref<SemBase> parameters;
  Ref<SemBase> returnType;
};

// The accessor method's head: P.Get(__Selector As Integer) As T, or P.Set(__Selector As Integer,
// value As T). With declare, the parameters enter the accessor's open table.
AccessorHead MakeAccessorHead(Ref<SemBase> accessorName, bool isSet, bool declare) {
  PropertyDeclaration* property = gContext->currentProperty;
  string propertyName = property ? property->GetName() : string();
  IRDataType type = property ? property->GetType() : IRDataType();
  AccessorHead head;
  head.name = SemIdentifier::New(QualifyName(propertyName, accessorName->toString()), accessorName->Location());
  Ref<SemBase> selector = SemIdentifier::New(string("__Selector"));
  selector->SetType(IRDataType(IntegerType));
  if (declare) AddDeclaredName(selector);
  head.parameters = selector;
  if (isSet) {
    Ref<SemBase> value = SemIdentifier::New(string("value"));
    value->SetType(type);
    if (declare) AddDeclaredName(value);
    head.parameters = ConcatList(head.parameters, value);
  } else {
    head.returnType = SemIdentifier::New(type.ToString());
    head.returnType->SetType(type);
  }
  return head;
}

}  // namespace

void CompilePropertyAccessor(Ref<SemBase> accessorName) {
  bool isGet, isSet;
  CheckAccessorType(accessorName, isGet, isSet);
  AccessorHead head = MakeAccessorHead(accessorName, isSet, true);
  CompileFunction(head.name, head.parameters, head.returnType, Ref<SemBase>());
}

Ref<SemBase> CompileEndPropertyAccessor(Ref<SemBase> startName, Ref<SemBase> endName, Ref<SemBase> table,
                                        Ref<SemBase> body) {
  bool isGet, isSet;
  CheckAccessorType(startName, isGet, isSet);
  if (endName->toString() != startName->toString()) {
    SimpleVector<string> words = ErrorWords(startName->toString(), endName->toString());
    Error(kErrAccessorEndMismatch, endName->Location(), words);
  }
  AccessorHead head = MakeAccessorHead(startName, isSet, false);
  return CompileEndFunction(head.name, table, head.parameters, Ref<SemBase>(), body);
}
