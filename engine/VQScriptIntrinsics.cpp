#include "engine/VQScriptIntrinsics.h"

#include <string.h>

#include "compiler/model/DeclarationTable.h"
#include "compiler/model/NameMangler.h"
#include "compiler/model/ParserError.h"
#include "engine/VQScriptInterface.h"
#include "foundation/TextEncodingUtil.h"
#include "runtime/MathRuntime.h"
#include "runtime/RuntimeArrayFoundation.h"
#include "runtime/RuntimeStringFoundation.h"
#include "runtime/ThreadStack.h"
#include "runtime/commonColorFunctions.h"
#include "sdk/SDKRecords.h"

// The run's class list keeps links of its own: the record's link belongs to the runtime's chain
// of every class record.
struct VqScriptListedClass {
  VqScriptListedClass* next;
  RuntimeClass* record;
};

namespace {

VqScriptRunRecord sRun;

}  // namespace

// --- The run's state

// The stack's bounds stay: they belong to the thread, not to the run's records.
void InitVqScriptRuntime() {
  uintptr_t stackLimit = sRun.stackLimit;
  sRun = VqScriptRunRecord();
  sRun.stackLimit = stackLimit;
}

void SetRuntimeCorrespondent(VqScriptCorrespondent* correspondent) {
  sRun.correspondent = correspondent;
  sRun.yielder = YieldIsSilent(correspondent) ? nullptr : correspondent;
}
VqScriptCorrespondent* GetRuntimeCorrespondent() { return sRun.correspondent; }
RuntimeClass* GetRunClassList() { return sRun.classList ? sRun.classList->record : nullptr; }
uintptr_t CurrentStackLimit() { return sRun.stackLimit; }

namespace {
bool MakeRunExceptions();
}

bool BeginVqScriptRun(VqScriptRunState* saved, VqScriptCorrespondent* correspondent) {
  saved->run = sRun;
#define RUNTIME_EXCEPTION_KIND(name, raisedFor) saved->name##Class = Get##name##ExceptionClass();
#include "runtime/RuntimeExceptionKinds.def"
#undef RUNTIME_EXCEPTION_KIND
  saved->unhandledHook = GetUnhandledExceptionHook();
  saved->entryFrameMark = GetEntryFrameMark();

  InitVqScriptRuntime();
  SetRuntimeCorrespondent(correspondent);
  uintptr_t low = ThreadStackLow();
  sRun.stackLimit = low ? low + kStackHeadroom : 0;
  // Before the reserved exceptions: one that the script keeps in a cycle is the run's to take off
  // the live list as well.
  RuntimeOpenObjectEra(&saved->era);
  sRun.era = &saved->era;
  // The slots are the run record's own: a nested run or a yield swaps the record, not the slots.
  SetReservedExceptions(sRun.reserve, kExceptionRecordCount);
  if (MakeRunExceptions()) return true;
  EndVqScriptRun(saved);
  return false;
}

void EndVqScriptRun(VqScriptRunState const* saved) {
  ExitVqScriptRuntime();
  sRun = saved->run;
#define RUNTIME_EXCEPTION_KIND(name, raisedFor) Set##name##ExceptionClass(saved->name##Class);
#include "runtime/RuntimeExceptionKinds.def"
#undef RUNTIME_EXCEPTION_KIND
  SetUnhandledExceptionHook(saved->unhandledHook);
  SetEntryFrameMark(saved->entryFrameMark);
}

namespace {

void ReleaseName(stringStorage*& name) {
  if (!name) return;
  stringStorage::Release(name);
  name = nullptr;
}

// What a class retriever locked: the record's name, the name of every method slot (it writes them
// all, inherited ones again), its own events' names; and each interface entry's table, which the
// record's own implementation function made, with a locked name per slot. A table still shared with
// the superclass (a run stopped before the entry was filled) is the superclass's to free.
void FreeScriptClass(RuntimeClass* c) {
  ReleaseName(c->name);
  for (int32_t i = 0; i < c->methodCount; ++i) ReleaseName(c->methods[i].name);
  int32_t inheritedEvents = c->superclass ? c->superclass->eventCount : 0;
  for (int32_t i = inheritedEvents; i < c->eventCount; ++i) ReleaseName(c->events[i].name);
  InterfaceEntry* entries = RuntimeClassInterfaces(c);
  InterfaceEntry* inherited = c->superclass ? RuntimeClassInterfaces(c->superclass) : nullptr;
  int32_t inheritedCount = c->superclass ? c->superclass->interfaceCount : 0;
  for (int32_t i = 0; i < c->interfaceCount; ++i) {
    VtableEntry* table = entries[i].methods;
    if (!table || (i < inheritedCount && inherited[i].methods == table)) continue;
    for (int32_t k = 0; k < entries[i].slotCount; ++k) ReleaseName(table[k].name);
    delete[] table;
  }
  RuntimeUnlinkClass(c);
  delete[] reinterpret_cast<char*>(c);
}

}  // namespace

RuntimeClass* VqScriptNewClass(RuntimeClass* superclass, int32_t methodCount, int32_t interfaceCount,
                               int32_t eventCount, int32_t staticSlotCount, int32_t propertyCount) {
  VqScriptListedClass* listing = new (std::nothrow) VqScriptListedClass;
  if (!listing) {
    RaiseNilObjectException();
    return nullptr;
  }
  RuntimeClass* c = RuntimeNewClass(superclass, methodCount, interfaceCount, eventCount, staticSlotCount, propertyCount);
  if (!c) {
    delete listing;
    return nullptr;
  }
  listing->record = c;
  listing->next = sRun.scriptClasses;
  sRun.scriptClasses = listing;
  return c;
}

void ExitVqScriptRuntime() {
  // The reserved exceptions go before their records; one still held (a script kept it) is left
  // like any other object of the run.
  for (RuntimeObject*& e : sRun.reserve) {
    RuntimeObject* held = e;
    e = nullptr;
    RuntimeUnlockObject(held);
  }
  if (sRun.era) {
    RuntimeCloseObjectEra(sRun.era);
    sRun.era = nullptr;
  }
  // Newest first: a subclass goes before the superclass it reads. Each record leaves the runtime's
  // chain before it is freed, so a host walking the chain after the run reads no freed record;
  // the walk for a script record passes only the few built-in records made after it.
  while (sRun.scriptClasses) {
    VqScriptListedClass* listing = sRun.scriptClasses;
    sRun.scriptClasses = listing->next;
    FreeScriptClass(listing->record);
    delete listing;
  }
  for (RuntimeClass*& record : sRun.builtins) record = nullptr;
  while (sRun.classList) {
    VqScriptListedClass* listing = sRun.classList;
    sRun.classList = listing->next;
    RuntimeClass* c = listing->record;
    if (c->name) {
      stringStorage::Release(c->name);
      c->name = nullptr;
    }
    RuntimeUnlinkClass(c);
    delete[] reinterpret_cast<char*>(c);
    delete listing;
  }
}

// --- Entry points of generated code

stringStorage* Input(stringStorage* prompt) {
  string result;
  if (!sRun.correspondent) return nullptr;
  string text = string(prompt).GetUTF8String();
  unsigned long length = 0;
  char* answer = sRun.correspondent->Input(text.CString(), text.Length(), &length);
  if (answer) {
    result.ConstructFromBuffer(answer, static_cast<int>(length));
    result.SetEncoding(kEncodingUTF8);
    delete[] answer;
    // An answer that could not be kept is not the empty answer.
    if (length > 0 && result.Length() == 0) {
      RaiseOutOfMemoryException();
      return nullptr;
    }
  }
  return result.ExtractStringStorage();
}

// Text that cannot reach the host is a failure the script hears, not a line quietly dropped: the
// interpreter's Print raises when the event's string cannot be made.
void Print(stringStorage* text) {
  if (!sRun.correspondent) return;
  string utf8 = string(text).GetUTF8String();
  sRun.correspondent->Print(utf8.CString(), utf8.Length());
}

int32_t CompareStringsInternal(stringStorage* a, stringStorage* b) {
  return CompareScriptText(a, b);
}

// The program's first call. Its caller is the main program, whose frame bounds the handler walk.
// It runs before that frame has set its handler variables, so it must not raise: the records it
// installs were made when the run began, and it makes nothing.
__attribute__((noinline)) void RuntimeInit() {
  SetEntryFrameMark(*static_cast<void**>(__builtin_frame_address(0)));
#define RUNTIME_EXCEPTION_KIND(name, raisedFor) Set##name##ExceptionClass(sRun.builtins[k##name##ExceptionRecord]);
#include "runtime/RuntimeExceptionKinds.def"
#undef RUNTIME_EXCEPTION_KIND
  SetUnhandledExceptionHook(&UnhandledException);
}

int32_t RuntimeReleaseGlobalsAgain() {
  uint32_t const finalized = CountKeptObjectsFinalized();
  // The first pass may have run a destructor that kept its object in a global released before it.
  bool const again = sRun.releasePasses == 0 || finalized != sRun.keptFinalizedBefore;
  sRun.keptFinalizedBefore = finalized;
  // The first pass is the one before the first question.
  if (!again || ++sRun.releasePasses >= kMaxGlobalReleasePasses) return 0;
  return 1;
}

namespace {

// The host may run another script from its yield without a bracket of its own; the run goes on
// with its own state either way.
__attribute__((noinline)) void YieldTo(VqScriptCorrespondent* correspondent) {
  VqScriptRunRecord kept = sRun;
  correspondent->ScriptYield();
  sRun = kept;
}

__attribute__((noinline)) void RaiseStackOverflow() { RaiseStackOverflowException(); }

}  // namespace

// Called at the end of every loop pass: the common case is a test and a return.
void RuntimeYield() {
  if (VqScriptCorrespondent* correspondent = sRun.yielder) YieldTo(correspondent);
}

void RuntimeSilentYield() {}

// Without a check an endless recursion runs into the guard page and kills the host with it. Called
// by every method prolog; outside a run the limit is 0, which no frame is below.
__attribute__((noinline)) void RuntimeStackCheck() {
  uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (here < sRun.stackLimit) RaiseStackOverflow();
}

void RuntimeDebugEntry() {}
void DisableAutoWaitCursor() {}
void EnableAutoWaitCursor() {}

// Which records an exception is an instance of, by identity along its class's superclass chain.
static bool InstanceOf(RuntimeObject* e, RuntimeClass* c) {
  if (!e || !c) return false;
  for (RuntimeClass* k = e->objectClass; k; k = k->superclass)
    if (k == c) return true;
  return false;
}

void UnhandledException(RuntimeObject* exception) {
  if (!sRun.correspondent) return;
  RuntimeErrorCode code = kRuntimeErrorUncaught;
  if (InstanceOf(exception, sRun.builtins[kStackOverflowExceptionRecord]))
    code = kRuntimeErrorStackOverflow;
  else if (InstanceOf(exception, sRun.builtins[kOutOfBoundsExceptionRecord]))
    code = kRuntimeErrorOutOfBounds;
  sRun.correspondent->ScriptError(code, 0);
}

unsigned char* StringToPString(stringStorage* s) {
  static unsigned char sEmpty[2] = {0, 0};
  return s ? reinterpret_cast<unsigned char*>(s->buffer) : sEmpty;
}

char* StringToCString(stringStorage* s) {
  static char sEmpty[1] = {0};
  return s ? s->CString() : sEmpty;
}

uint32_t StringToOSType(stringStorage* s) {
  return static_cast<uint32_t>(QUAVstringToOSType(reinterpret_cast<const QUAVstringStruct*>(s)));
}

__attribute__((noinline)) void RaiseUnboundCall() { RaiseExceptionClass(RuntimeExceptionLookup()); }

// --- Built-in class records

RuntimeClass* FindNamedClass(string name) {
  for (VqScriptListedClass* l = sRun.classList; l; l = l->next) {
    if (string(l->record->name) == name) return l->record;
  }
  return nullptr;
}

void InitializeException(RuntimeObject*) {}
void UninitializeException(RuntimeObject*) {}

namespace {

// Indexed by VqScriptBuiltinClass.
const char* const kBuiltinClassNames[] = {
    "RuntimeException",      "OutOfMemoryException",  "NilObjectException",
    "IllegalCastException",  "TypeMismatchException", "OutOfBoundsException",
    "StackOverflowException", "Variant",
};
static_assert(sizeof kBuiltinClassNames / sizeof kBuiltinClassNames[0] == kBuiltinClassCount,
              "one name per built-in class");

// Raises nothing: its callers report a record that cannot be made in their own way.
RuntimeClass* NewListedClass(VqScriptBuiltinClass which, RuntimeClass* superclass, int32_t instanceSize,
                             RuntimeObjectFunction initializer, RuntimeObjectFunction finalizer) {
  VqScriptListedClass* listing = new (std::nothrow) VqScriptListedClass;
  if (!listing) return nullptr;
  RuntimeClass* c = RuntimeMakeClass(superclass, 0, 0, 0, 0, 0);
  if (!c) {
    delete listing;
    return nullptr;
  }
  c->name = string(kBuiltinClassNames[which]).ExtractStringStorage();
  c->instanceSize = instanceSize;
  c->initializer = initializer;
  c->finalizer = finalizer;
  listing->record = c;
  listing->next = sRun.classList;
  sRun.classList = listing;
  sRun.builtins[which] = c;
  return c;
}

void ReportNoClass() {
  if (sRun.correspondent) sRun.correspondent->ScriptError(kRuntimeErrorNoExceptionClass, 0);
}

__attribute__((noinline)) RuntimeClass* NewExceptionSubclass(VqScriptBuiltinClass which) {
  RuntimeClass* c = NewListedClass(which, RuntimeExceptionLookup(), kExceptionInstanceSize,
                                   &InitializeException, &UninitializeException);
  if (!c) ReportNoClass();
  return c;
}

inline RuntimeClass* ExceptionSubclassLookup(VqScriptBuiltinClass which) {
  if (RuntimeClass* c = sRun.builtins[which]) return c;
  return NewExceptionSubclass(which);
}

// Every exception record with its name, and one exception of each in the reserve, or false when
// the heap refuses one of them (the run's end frees what was made). Reports nothing: the run that
// cannot start is reported once, by its starter.
bool MakeRunExceptions() {
  for (int k = 0; k < kExceptionRecordCount; ++k) {
    VqScriptBuiltinClass const which = static_cast<VqScriptBuiltinClass>(k);
    RuntimeClass* c = sRun.builtins[which];
    if (!c) {
      RuntimeClass* base = which == kRuntimeExceptionRecord ? nullptr : sRun.builtins[kRuntimeExceptionRecord];
      c = NewListedClass(which, base, kExceptionInstanceSize, &InitializeException, &UninitializeException);
    }
    // A record without its name would not be found by it (FindNamedClass).
    if (!c || !c->name) return false;
    if (!sRun.reserve[k] && !(sRun.reserve[k] = RuntimeMakeObject(c))) return false;
  }
  return true;
}

}  // namespace

RuntimeClass* RuntimeExceptionLookup() {
  if (RuntimeClass* c = sRun.builtins[kRuntimeExceptionRecord]) return c;
  RuntimeClass* c = NewListedClass(kRuntimeExceptionRecord, nullptr, kExceptionInstanceSize,
                                   &InitializeException, &UninitializeException);
  if (!c) ReportNoClass();
  return c;
}

RuntimeClass* OutOfMemoryExceptionLookup() { return ExceptionSubclassLookup(kOutOfMemoryExceptionRecord); }
RuntimeClass* NilObjectExceptionLookup() { return ExceptionSubclassLookup(kNilObjectExceptionRecord); }
RuntimeClass* IllegalCastExceptionLookup() { return ExceptionSubclassLookup(kIllegalCastExceptionRecord); }
RuntimeClass* TypeMismatchExceptionLookup() { return ExceptionSubclassLookup(kTypeMismatchExceptionRecord); }
RuntimeClass* OutOfBoundsExceptionLookup() { return ExceptionSubclassLookup(kOutOfBoundsExceptionRecord); }
RuntimeClass* StackOverflowExceptionLookup() { return ExceptionSubclassLookup(kStackOverflowExceptionRecord); }

// --- Variant objects

void InitializeVariant(RuntimeObject*) {}

// The last release: drop the reference the variant held on its String or Object.
void UninitializeVariant(RuntimeObject* o) {
  if (!o) return;
  VariantData* v = &reinterpret_cast<RuntimeVariant*>(o)->data;
  if (v->type == kVariantString) {
    string held;
    if (GetVariantString(v, held) && held.Storage()) stringStorage::Release(held.Storage());
  } else if (v->type == kVariantObject) {
    void* held = nullptr;
    if (GetVariantObject(v, held) && held) RuntimeUnlockObject(static_cast<RuntimeObject*>(held));
  }
}

RuntimeClass* VariantLookup() {
  if (RuntimeClass* c = sRun.builtins[kVariantRecord]) return c;
  RuntimeClass* c =
      NewListedClass(kVariantRecord, nullptr, kVariantInstanceSize, &InitializeVariant, &UninitializeVariant);
  if (!c) RaiseExceptionClass(OutOfMemoryExceptionLookup());
  return c;
}

namespace {

RuntimeVariant* NewVariant() { return reinterpret_cast<RuntimeVariant*>(RuntimeNewObject(VariantLookup())); }

VariantData* DataOf(RuntimeVariant* v) { return v ? &v->data : nullptr; }

void RaiseTypeMismatch() { RaiseExceptionClass(TypeMismatchExceptionLookup()); }

}  // namespace

RuntimeVariant* VariantFromInteger(int32_t value) {
  RuntimeVariant* v = NewVariant();
  if (v) SetIntegerVariant(value, &v->data);
  return v;
}

RuntimeVariant* VariantFromColor(int32_t value) {
  RuntimeVariant* v = NewVariant();
  if (v) SetColorVariant(value, &v->data);
  return v;
}

RuntimeVariant* VariantFromDouble(double value) {
  RuntimeVariant* v = NewVariant();
  if (v) SetDoubleVariant(value, &v->data);
  return v;
}

RuntimeVariant* VariantFromObject(RuntimeObject* value) {
  RuntimeVariant* v = NewVariant();
  if (!v) return nullptr;
  if (value) RuntimeLockObject(value);
  SetObjectVariant(value, &v->data);
  return v;
}

RuntimeVariant* VariantFromString(stringStorage* value) {
  RuntimeVariant* v = NewVariant();
  if (!v) return nullptr;
  if (value) value->AddReference();
  SetStringVariant(value, &v->data);
  return v;
}

RuntimeVariant* VariantFromBoolean(int32_t value) {
  RuntimeVariant* v = NewVariant();
  if (v) SetBooleanVariant(value, &v->data);
  return v;
}

int32_t Variant_Type(RuntimeVariant* v) { return VarType(DataOf(v)); }
int32_t Variant_IsNumeric(RuntimeVariant* v) { return IsNumeric(DataOf(v)); }
int32_t Variant_IsNull(RuntimeVariant* v) { return IsNull(DataOf(v)); }
int32_t Variant_Hash(RuntimeVariant* v) { return VariantHash(DataOf(v)); }
int32_t Variant_Equals(RuntimeVariant* a, RuntimeVariant* b) { return VariantEqual(DataOf(a), DataOf(b)); }

int32_t Variant_IntegerValue(RuntimeVariant* v) {
  int out = 0;
  if (!GetVariantInteger(DataOf(v), out)) RaiseTypeMismatch();
  return out;
}

int32_t Variant_ColorValue(RuntimeVariant* v) {
  int out = 0;
  if (!GetVariantColor(DataOf(v), out)) RaiseTypeMismatch();
  return out;
}

double Variant_DoubleValue(RuntimeVariant* v) {
  double out = 0.0;
  if (!GetVariantDouble(DataOf(v), out)) RaiseTypeMismatch();
  return out;
}

RuntimeObject* Variant_ObjectValue(RuntimeVariant* v) {
  void* out = nullptr;
  if (!GetVariantObject(DataOf(v), out)) {
    if (sRun.correspondent) RaiseTypeMismatch();
    return static_cast<RuntimeObject*>(out);
  }
  if (out) RuntimeLockObject(static_cast<RuntimeObject*>(out));
  return static_cast<RuntimeObject*>(out);
}

stringStorage* Variant_StringValue(RuntimeVariant* v) {
  string out;
  switch (VariantToText(DataOf(v), out)) {
    case kVariantTextMade:
      break;
    case kVariantNoText:
      RaiseTypeMismatch();
      return nullptr;
    case kVariantTextRefused:
      RaiseOutOfMemoryException();
      return nullptr;
  }
  return out.ExtractStringStorage();
}

int32_t Variant_BooleanValue(RuntimeVariant* v) {
  int out = 0;
  if (!GetVariantBoolean(DataOf(v), out)) RaiseTypeMismatch();
  return out;
}

int32_t VariantIsA(RuntimeVariant*, RuntimeClass*) { return 0; }
RuntimeObject* VariantTypecast(RuntimeVariant*, RuntimeClass*) { return nullptr; }

RuntimeArrayObject* RuntimeCreateArrayCastWrapper(RuntimeArrayObject* a) {
  RuntimeLockArray(a);
  return a;
}

// --- The run bracket

namespace {

// The run PrepareVqScriptRun began, until the code's Run enters the bracket: nothing runs between
// the two (the code's Run only copies its data area), so one slot serves nested runs too.
VqScriptRunState* sPrepared;

VqScriptRunState* BeginRun(VqScriptCorrespondent* correspondent) {
  VqScriptRunState* saved = new (std::nothrow) VqScriptRunState;
  if (saved && !BeginVqScriptRun(saved, correspondent)) {
    delete saved;
    saved = nullptr;
  }
  return saved;
}

class EngineRunBracket : public RunBracket {
 public:
  void* EnterRun(VqScriptCorrespondent* correspondent) override {
    VqScriptRunState* saved = sPrepared;
    sPrepared = nullptr;
    if (saved) return saved;
    // Code run through the bracket without PrepareVqScriptRun cannot be refused here: it runs
    // without reserved exceptions if the heap refuses them (or anything to give back).
    saved = BeginRun(correspondent);
    if (!saved) {
      InitVqScriptRuntime();
      SetRuntimeCorrespondent(correspondent);
    }
    return saved;
  }
  void LeaveRun(void* state) override {
    VqScriptRunState* saved = static_cast<VqScriptRunState*>(state);
    if (saved) {
      EndVqScriptRun(saved);
      delete saved;
    } else {
      ExitVqScriptRuntime();
    }
  }
};

}  // namespace

RunBracket* VqScriptRunBracket() {
  static EngineRunBracket sBracket;
  return &sBracket;
}

bool PrepareVqScriptRun(VqScriptCorrespondent* correspondent) {
  CancelVqScriptRun();
  sPrepared = BeginRun(correspondent);
  return sPrepared != nullptr;
}

void CancelVqScriptRun() {
  VqScriptRunState* saved = sPrepared;
  sPrepared = nullptr;
  if (!saved) return;
  EndVqScriptRun(saved);
  delete saved;
}

// --- The runtime function table

const RuntimeFunctionRow kRuntimeFunctionRows[] = {
#define RUNTIME_FUNCTION(key, routine) {key, reinterpret_cast<void*>(&routine)},
#include "engine/runtimetable.def"
#undef RUNTIME_FUNCTION
};
const int kRuntimeFunctionRowCount = sizeof kRuntimeFunctionRows / sizeof kRuntimeFunctionRows[0];

RuntimeFunctionTable* MakeVqScriptRuntimeFunctionTable(bool silentYield) {
  RuntimeFunctionTable* table = new (std::nothrow) RuntimeFunctionTable();
  if (!table) return nullptr;
  void* const yield = reinterpret_cast<void*>(&RuntimeYield);
  for (const RuntimeFunctionRow& row : kRuntimeFunctionRows) {
    void* entry = silentYield && row.entry == yield ? reinterpret_cast<void*>(&RuntimeSilentYield) : row.entry;
    string key;
    if (TextFrom(row.key, key) && table->AddEntry(key, entry)) continue;
    // A missing row would bind its calls to the unbound raiser: no table rather than that one.
    delete table;
    return nullptr;
  }
  return table;
}

// --- The prefix module

namespace {

// A text of the prefix's declarations. One the heap refused comes back empty, and would declare a
// nameless routine, but the refusal hook has failed the compile context that makes the prefix.
string DeclarationText(const char* p) { return string(p); }

// Made with the prefix, not when the engine is loaded: the loader's request has no compile to fail,
// and a refused name would mangle every Variant routine's link name wrong.
IRDataType VariantType() { return IRDataType(DeclarationText("Variant")); }

void AddParameter(FunctionDeclaration* f, const char* name, IRDataType type) {
  ParameterDeclaration* p = ParameterDeclaration::New();
  if (!p) return;
  p->SetName(DeclarationText(name));
  p->SetType(type);
  f->AddParameter(p);
}

FunctionDeclaration* MakeClassLookupFunction(string linkName) {
  FunctionDeclaration* f = FunctionDeclaration::New();
  if (!f) return nullptr;
  f->SetName(linkName);
  f->SetBaseName(DeclarationText("__Lookup"));
  f->SetType(IRDataType(PointerType));
  f->SetDispatchMethod(FunctionDeclaration::NormalDispatch);
  f->SetScope(ScopedDeclaration::PublicScope);
  return f;
}

ClassDeclaration* MakeBuiltinClass(string name, IRDataType declaredType, ClassDeclaration* parent,
                                   int storageSize, string lookupLinkName) {
  ClassDeclaration* c = ClassDeclaration::New();
  if (!c) return nullptr;
  c->SetName(name);
  c->qualifiedName = name;  // the prefix module has no name
  c->SetType(declaredType);
  c->SetParent(parent);
  c->SetStorageSize(storageSize);
  c->SetScope(ScopedDeclaration::PublicScope);
  if (FunctionDeclaration* lookup = MakeClassLookupFunction(lookupLinkName)) c->AddMethod(lookup);
  return c;
}

}  // namespace

FunctionDeclaration* MakeRuntimeMethodDeclaration(string linkName, string baseName, IRDataType returnType,
                                                  IRDataType p1, IRDataType p2, IRDataType p3) {
  FunctionDeclaration* f = FunctionDeclaration::New();
  if (!f) return nullptr;
  f->SetName(linkName);
  f->SetBaseName(baseName);
  f->SetType(returnType);
  f->SetDispatchMethod(FunctionDeclaration::NormalDispatch);
  f->SetScope(ScopedDeclaration::PublicScope);
  const IRDataType* types[] = {&p1, &p2, &p3};
  const char* names[] = {"Parameter1", "Parameter2", "Parameter3"};
  for (int i = 0; i < 3; i++)
    if (!types[i]->Null()) AddParameter(f, names[i], *types[i]);
  return f;
}

// The record of a Variant object holds one VariantData after the header.
constexpr int kVariantStorageSize = 16;

ClassDeclaration* MakeVariantDeclaration() {
  return MakeBuiltinClass(DeclarationText("Variant"), IRDataType(ObjectType), nullptr,
                          kVariantStorageSize, DeclarationText("VariantClassLookup"));
}

ClassDeclaration* MakeRuntimeExceptionDeclaration() {
  return MakeBuiltinClass(DeclarationText("RuntimeException"), IRDataType(ObjectType), nullptr, 0,
                          DeclarationText("RuntimeExceptionLookup"));
}

ClassDeclaration* MakeRuntimeExceptionSubclassDeclaration(ClassDeclaration* parent, string name,
                                                          string lookupLinkName) {
  return MakeBuiltinClass(name, IRDataType(parent->GetName()), parent, parent->GetStorageSize(),
                          lookupLinkName);
}

FunctionDeclaration* MakeVariantMethodDeclaration(string name, int slot, IRDataType returnType,
                                                  IRDataType p1, IRDataType p2) {
  FunctionDeclaration* f = FunctionDeclaration::New();
  if (!f) return nullptr;
  const IRDataType variant = VariantType();
  AddParameter(f, "self", variant);
  string linkName = AddParameterDescriptionToName(name, variant);
  if (!p1.Null()) {
    AddParameter(f, "Parameter1", p1);
    linkName = AddParameterDescriptionToName(linkName, p1);
  }
  if (!p2.Null()) {
    AddParameter(f, "Parameter2", p2);
    linkName = AddParameterDescriptionToName(linkName, p2);
  }
  f->SetName(QualifyName(DeclarationText("Variant"), linkName));
  f->SetBaseName(name);
  f->SetType(returnType);
  f->SetDispatchMethod(FunctionDeclaration::VtableDispatch);
  f->SetDispatchID(slot);
  f->SetScope(ScopedDeclaration::PublicScope);
  return f;
}

ModuleDeclaration* MakeVqScriptRuntimeDeclarations() {
  ModuleDeclaration* module = ModuleDeclaration::New();
  if (!module) return nullptr;
  auto add = [module](const char* base, const char* link, IRDataType r, IRDataType a, IRDataType b,
                      IRDataType c) {
    if (FunctionDeclaration* f = MakeRuntimeMethodDeclaration(DeclarationText(link), DeclarationText(base), r, a, b,
                                                               c))
      module->AddMethod(f);
  };
  const IRDataType none(NullType);
  const IRDataType variant = VariantType();
  add("Input", "Input", StringType, StringType, none, none);
  add("Print", "Print", none, StringType, none, none);
  add("Ubound", "RuntimeUbound", IntegerType, IRDataType(ArrayDataType), none, none);
  add("Ubound", "RuntimeUbound2Param", IntegerType, IRDataType(ArrayDataType), IntegerType, none);
  add("VarType", "VarType", IntegerType, variant, none, none);
  if (ClassDeclaration* variant = MakeVariantDeclaration()) module->AddClass(variant);
  add("Type", "VarType", IntegerType, variant, none, none);
  add("IsNumeric", "IsNumeric", BooleanType, variant, none, none);
  add("IsNull", "IsNull", BooleanType, variant, none, none);
  add("Hash", "VariantHash", IntegerType, variant, none, none);
  add("Equals", "VariantEqual", BooleanType, variant, variant, none);
  add("IntegerValue", "variantToInt", IntegerType, variant, none, none);
  add("ColorValue", "variantToColor", ColorType, variant, none, none);
  add("DoubleValue", "variantToDouble", DoubleType, variant, none, none);
  add("ObjectValue", "variantToObject", ObjectType, variant, none, none);
  add("StringValue", "variantToString", StringType, variant, none, none);
  add("BooleanValue", "variantToBoolean", BooleanType, variant, none, none);

  ClassDeclaration* exception = MakeRuntimeExceptionDeclaration();
  if (!exception) return module;
  module->AddClass(exception);
  static const char* const kSubclasses[][2] = {
      {"OutOfMemoryException", "OutOfMemoryExceptionLookup"},
      {"NilObjectException", "NilObjectExceptionLookup"},
      {"IllegalCastException", "IllegalCastExceptionLookup"},
      {"TypeMismatchException", "TypeMismatchExceptionLookup"},
      {"OutOfBoundsException", "OutOfBoundsExceptionLookup"},
      {"StackOverflowException", "StackOverflowExceptionLookup"},
  };
  for (auto& sub : kSubclasses)
    if (ClassDeclaration* c = MakeRuntimeExceptionSubclassDeclaration(exception, DeclarationText(sub[0]),
                                                                      DeclarationText(sub[1])))
      module->AddClass(c);
  return module;
}
