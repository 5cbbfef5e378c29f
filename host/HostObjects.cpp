// Classes, objects, events, member access and raised exceptions.
#include <ctype.h>
#include <stdarg.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>

#include "host/Host_p.h"

namespace vqhost {
namespace {

constexpr unsigned long kObjectDying = 1;  // header flag: destructors are running

struct ObjectHeader {
  unsigned long refCount;
  HostClass* cls;
  unsigned long flags;
  unsigned long spare;
};
static_assert(sizeof(ObjectHeader) == kObjectHeaderSize, "header size is the root data offset");
static_assert(offsetof(ObjectHeader, cls) == offsetof(QUAVobjectStruct, classRef),
              "a plug-in reads the class at word 1");

ObjectHeader* Header(const QUAVobjectStruct* object) {
  return reinterpret_cast<ObjectHeader*>(const_cast<QUAVobjectStruct*>(object));
}

StringMapCase<HostClass*>* sClasses;
long sLiveObjects = 0;
long sNextEventId = 1;  // event words are distinct and never 0
QUAVobjectStruct* sPendingException = nullptr;
unsigned long sRaiseSerial = 0;  // tells whether a call into a plug-in raised
unsigned long sMemoryRefusals = 0;

// --- Declaration texts

bool IsNameChar(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Skips one leading word when it is keyword (ignoring case) followed by a blank.
bool SkipKeyword(const char*& p, const char* keyword) {
  size_t n = strlen(keyword);
  if (strncasecmp(p, keyword, n) != 0 || p[n] != ' ') return false;
  p += n;
  while (*p == ' ') p++;
  return true;
}

// The member's name in "Private Function Twice(...) As Integer", "Run()" or "Count As Integer".
string DeclaredName(const char* declaration) {
  static const char* const kLeadingWords[] = {"Private", "Public", "Protected", "Shared",
                                              "Sub",     "Function", "Event"};
  const char* p = declaration ? declaration : "";
  while (*p == ' ') p++;
  for (bool skipped = true; skipped;) {
    skipped = false;
    for (const char* word : kLeadingWords) skipped = skipped || SkipKeyword(p, word);
  }
  const char* end = p;
  while (IsNameChar(*end)) end++;
  string name;
  name.ConstructFromBuffer(p, static_cast<int>(end - p));
  name.SetEncoding(kEncodingASCII);
  return name;
}

// The type after " As " in "Count As Integer"; "" when there is none.
string DeclaredType(const char* declaration) {
  const char* p = declaration ? declaration : "";
  for (; *p; p++) {
    if (*p == ' ' && strncasecmp(p + 1, "As ", 3) == 0) {
      p += 4;
      while (*p == ' ') p++;
      const char* end = p;
      while (IsNameChar(*end)) end++;
      string type;
      type.ConstructFromBuffer(p, static_cast<int>(end - p));
      type.SetEncoding(kEncodingASCII);
      return type;
    }
  }
  return string();
}

// Any type that is not a scalar or a String is an object type: "Object" or a class name.
ValueKind KindOfType(const string& type) {
  if (type == "Integer" || type == "Color") return ValueKind::Integer;
  if (type == "Boolean") return ValueKind::Boolean;
  if (type == "Single") return ValueKind::Single;
  if (type == "Double") return ValueKind::Double;
  if (type == "String") return ValueKind::String;
  return ValueKind::Object;
}

// --- Host accessors: the field at an object's address plus an absolute offset. Introspection
// hands these out for properties whose record asks the host to access the field itself.

template <typename T>
T& Field(QUAVobjectStruct* object, long offset) {
  return *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + offset);
}

long FieldGetInteger(QUAVobjectStruct* o, long offset) { return Field<long>(o, offset); }
void FieldSetInteger(QUAVobjectStruct* o, long offset, long v) { Field<long>(o, offset) = v; }
unsigned char FieldGetBoolean(QUAVobjectStruct* o, long offset) {
  return Field<unsigned char>(o, offset);
}
void FieldSetBoolean(QUAVobjectStruct* o, long offset, unsigned char v) {
  Field<unsigned char>(o, offset) = v != 0;
}
float FieldGetSingle(QUAVobjectStruct* o, long offset) { return Field<float>(o, offset); }
void FieldSetSingle(QUAVobjectStruct* o, long offset, float v) { Field<float>(o, offset) = v; }
double FieldGetDouble(QUAVobjectStruct* o, long offset) { return Field<double>(o, offset); }
void FieldSetDouble(QUAVobjectStruct* o, long offset, double v) { Field<double>(o, offset) = v; }

stringStorage* FieldGetString(QUAVobjectStruct* o, long offset) {
  stringStorage* s = Field<stringStorage*>(o, offset);
  if (s) s->AddReference();
  return s;
}
// Lock the new value first: old and new may be the same storage.
void FieldSetString(QUAVobjectStruct* o, long offset, stringStorage* v) {
  if (v) v->AddReference();
  stringStorage*& field = Field<stringStorage*>(o, offset);
  stringStorage::Release(field);
  field = v;
}
QUAVobjectStruct* FieldGetObject(QUAVobjectStruct* o, long offset) {
  QUAVobjectStruct* v = Field<QUAVobjectStruct*>(o, offset);
  LockObject(v);
  return v;
}
void FieldSetObject(QUAVobjectStruct* o, long offset, QUAVobjectStruct* v) {
  LockObject(v);
  QUAVobjectStruct*& field = Field<QUAVobjectStruct*>(o, offset);
  UnlockObject(field);
  field = v;
}

void* HostGetter(ValueKind kind) {
  switch (kind) {
    case ValueKind::Integer: return reinterpret_cast<void*>(&FieldGetInteger);
    case ValueKind::Boolean: return reinterpret_cast<void*>(&FieldGetBoolean);
    case ValueKind::Single: return reinterpret_cast<void*>(&FieldGetSingle);
    case ValueKind::Double: return reinterpret_cast<void*>(&FieldGetDouble);
    case ValueKind::String: return reinterpret_cast<void*>(&FieldGetString);
    case ValueKind::Object: return reinterpret_cast<void*>(&FieldGetObject);
  }
  return nullptr;
}

void* HostSetter(ValueKind kind) {
  switch (kind) {
    case ValueKind::Integer: return reinterpret_cast<void*>(&FieldSetInteger);
    case ValueKind::Boolean: return reinterpret_cast<void*>(&FieldSetBoolean);
    case ValueKind::Single: return reinterpret_cast<void*>(&FieldSetSingle);
    case ValueKind::Double: return reinterpret_cast<void*>(&FieldSetDouble);
    case ValueKind::String: return reinterpret_cast<void*>(&FieldSetString);
    case ValueKind::Object: return reinterpret_cast<void*>(&FieldSetObject);
  }
  return nullptr;
}

// --- The host's own classes

// RuntimeException's data: its message and error number, both with host accessors.
struct ExceptionData {
  stringStorage* message;
  long errorNumber;
};

HostClass* sExceptionClass = nullptr;  // RuntimeException, found without a lookup that may be refused

void ExceptionDestructor(QUAVobjectStruct* object) {
  auto* data = static_cast<ExceptionData*>(ClassData(object, sExceptionClass));
  if (!data) return;
  stringStorage::Release(data->message);
  data->message = nullptr;
}

StringMapCase<HostClass*>* Classes();

void DefineHostClasses() {
  static const HostPropertySpec kExceptionProperties[] = {
      {"Message As String", QUAV_HOST_ACCESSOR, QUAV_HOST_ACCESSOR, offsetof(ExceptionData, message)},
      {"ErrorNumber As Integer", QUAV_HOST_ACCESSOR, QUAV_HOST_ACCESSOR,
       offsetof(ExceptionData, errorNumber)},
  };
  HostClassSpec exception = {"RuntimeException", nullptr, sizeof(ExceptionData), nullptr,
                             &ExceptionDestructor, nullptr, 0, kExceptionProperties, 2, nullptr, 0};
  HostClassSpec outOfBounds = {"OutOfBoundsException", "RuntimeException", 0, nullptr, nullptr,
                               nullptr, 0, nullptr, 0, nullptr, 0};
  HostClassSpec stackOverflow = {"stackOverflowException", "RuntimeException", 0, nullptr, nullptr,
                                 nullptr, 0, nullptr, 0, nullptr, 0};
  const HostClassSpec* specs[] = {&exception, &outOfBounds, &stackOverflow};
  for (const HostClassSpec* spec : specs) {
    string error;
    HostClass* cls = DefineClass(*spec, &error);
    if (spec == &exception) sExceptionClass = cls;
    // A refusal is noted for the program to report; anything else is a fault of these lines.
    if (!cls && error.Length() > 0 && !MemoryRefused()) fprintf(stderr, "vqhost: %s\n", error.CString());
  }
}

// Nil when the table cannot be made: no class can be registered or found then, and the refusal is
// noted for the program to report.
StringMapCase<HostClass*>* Classes() {
  if (!sClasses) {
    sClasses = NewNoted<StringMapCase<HostClass*>>();
    if (!sClasses) return nullptr;
    DefineHostClasses();
  }
  return sClasses;
}

// --- Building a class

__attribute__((format(printf, 2, 3))) void Refuse(string* error, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (error) *error = string(text);
}

HostClass* NewClass(const char* name, const char* superclass, long dataSize, string* error) {
  if (!name || !*name) {
    Refuse(error, "a class needs a name");
    return nullptr;
  }
  string key;
  StringMapCase<HostClass*>* classes = Classes();
  if (!classes || !TextOf(name, &key)) {
    Refuse(error, "no memory for class %s", name);
    return nullptr;
  }
  if (classes->HasEntry(key)) {
    Refuse(error, "class %s is already registered", name);
    return nullptr;
  }
  HostClass* parent = nullptr;
  if (superclass && *superclass) {
    parent = FindClass(superclass);
    if (!parent) {
      Refuse(error, "class %s names superclass %s, which is not registered", name, superclass);
      return nullptr;
    }
  }
  if (dataSize < 0) {
    Refuse(error, "class %s has a negative instance data size", name);
    return nullptr;
  }
  HostClass* cls = NewNoted<HostClass>();
  if (!cls) {
    Refuse(error, "no memory for class %s", name);
    return nullptr;
  }
  cls->name = key;
  cls->superclass = parent;
  cls->record = nullptr;
  cls->plugin = nullptr;
  cls->dataOffset = parent ? parent->instanceSize : kObjectHeaderSize;
  cls->dataSize = dataSize;
  // Word-aligned, so the next class's data and the handler slots stay aligned.
  cls->instanceSize = cls->dataOffset + ((dataSize + 3) & ~3L);
  cls->constructor = nullptr;
  cls->destructor = nullptr;
  bool kept = true;
  if (parent) {
    for (unsigned long i = 0; kept && i < parent->methods.size(); i++)
      kept = cls->methods.push_back(parent->methods[i]) &&
             cls->methodIndex.AddEntry(parent->methods[i]->name, static_cast<long>(i));
    for (unsigned long i = 0; kept && i < parent->properties.size(); i++)
      kept = cls->properties.push_back(parent->properties[i]) &&
             cls->propertyIndex.AddEntry(parent->properties[i]->name, static_cast<long>(i));
    for (unsigned long i = 0; kept && i < parent->events.size(); i++)
      kept = cls->events.push_back(parent->events[i]) &&
             cls->eventIndex.AddEntry(parent->events[i]->name, static_cast<long>(i)) &&
             cls->eventSlotById.AddEntry(parent->events[i]->id, static_cast<long>(i));
  }
  if (!kept) {
    delete cls;  // the inherited members are the superclass's
    Refuse(error, "no memory for class %s", name);
    return nullptr;
  }
  return cls;
}

// A class that was never published, with the members it made itself; the inherited ones stay.
void DeleteUnpublished(HostClass* cls) {
  HostClass* parent = cls->superclass;
  for (unsigned long i = parent ? parent->methods.size() : 0; i < cls->methods.size(); i++)
    delete cls->methods[i];
  for (unsigned long i = parent ? parent->properties.size() : 0; i < cls->properties.size(); i++)
    delete cls->properties[i];
  for (unsigned long i = parent ? parent->events.size() : 0; i < cls->events.size(); i++)
    delete cls->events[i];
  delete cls;
}

// Lookups by name find a class's own method before an inherited one of that name, and the first
// of a class's own overloads.
// A refusal is noted (the caller then drops the whole class).
void AddMethod(HostClass* cls, void* function, const char* declaration) {
  HostMethod* m = NewNoted<HostMethod>();
  if (!m) return;
  m->function = function;
  TextOf(declaration, &m->declaration);
  m->name = DeclaredName(declaration);
  if (!cls->methods.push_back(m)) {
    delete m;
    return;
  }
  long inherited = cls->superclass ? static_cast<long>(cls->superclass->methods.size()) : 0;
  long existing;
  if (!cls->methodIndex.GetEntry(m->name, existing) || existing < inherited)
    (void)cls->methodIndex.AddEntry(m->name, static_cast<long>(cls->methods.size() - 1));
}

void AddProperty(HostClass* cls, const string& declaration, const string& name, const string& type,
                 void* getter, void* setter, long param) {
  HostProperty* p = NewNoted<HostProperty>();
  if (!p) return;
  p->declaration = declaration;
  p->name = name;
  p->type = type;
  p->kind = KindOfType(type);
  p->getter = getter;
  p->setter = setter;
  p->param = param;
  p->dataOffset = cls->dataOffset;
  if (!cls->properties.push_back(p)) {
    delete p;
    return;
  }
  (void)cls->propertyIndex.AddEntry(p->name, static_cast<long>(cls->properties.size() - 1));
}

long AddEvent(HostClass* cls, const char* declaration) {
  HostEvent* e = NewNoted<HostEvent>();
  if (!e) return 0;
  TextOf(declaration, &e->declaration);
  e->name = DeclaredName(declaration);
  e->id = sNextEventId++;
  long slot = static_cast<long>(cls->events.size());
  if (!cls->events.push_back(e)) {
    delete e;
    return 0;
  }
  (void)cls->eventIndex.AddEntry(e->name, slot);
  (void)cls->eventSlotById.AddEntry(e->id, slot);
  return e->id;
}

// A class whose members met a refusal is dropped whole: a lookup would otherwise miss a member
// the record has, or read past the list that lacks it.
bool Publish(HostClass* cls, unsigned long refusalsBefore, string* error) {
  StringMapCase<HostClass*>* classes = Classes();
  if (MemoryRefusals() == refusalsBefore && classes && classes->AddEntry(cls->name, cls)) return true;
  Refuse(error, "no memory for class %s", cls->name.CString());
  DeleteUnpublished(cls);
  return false;
}

// A class and every superclass, the root first.
int Chain(HostClass* cls, HostClass** out, int capacity) {
  int n = 0;
  for (HostClass* c = cls; c; c = c->superclass) n++;
  int depth = n;
  if (depth > capacity) return -1;
  for (HostClass* c = cls; c; c = c->superclass) out[--n] = c;
  return depth;
}

// Deeper chains than this are refused at registration.
constexpr int kMaxClassDepth = 64;

int ChainDepth(const HostClass* cls) {
  int n = 0;
  for (const HostClass* c = cls; c; c = c->superclass) n++;
  return n;
}

void DestroyObject(QUAVobjectStruct* object) {
  ObjectHeader* h = Header(object);
  h->flags |= kObjectDying;
  for (HostClass* c = h->cls; c; c = c->superclass)
    if (c->destructor) c->destructor(object);
  delete[] reinterpret_cast<unsigned long*>(object);
  sLiveObjects--;
}

void** HandlerSlots(QUAVobjectStruct* object) {
  HostClass* cls = Header(object)->cls;
  return reinterpret_cast<void**>(reinterpret_cast<char*>(object) + cls->instanceSize);
}

HostProperty* FindProperty(QUAVobjectStruct* object, const char* name, ValueKind kind) {
  if (!object || !name) return nullptr;
  HostClass* cls = Header(object)->cls;
  long index;
  string key;
  if (!TextOf(name, &key) || !cls->propertyIndex.GetEntry(key, index)) return nullptr;
  HostProperty* p = cls->properties[static_cast<unsigned long>(index)];
  return p->kind == kind ? p : nullptr;
}

// Calls an accessor function; false when it raised, its result then dropped by the caller.
template <typename Call>
bool WithoutRaise(Call call) {
  unsigned long serial = sRaiseSerial;
  call();
  return sRaiseSerial == serial;
}

template <typename T>
bool ReadProperty(QUAVobjectStruct* object, const char* name, ValueKind kind, T* out) {
  HostProperty* p = FindProperty(object, name, kind);
  if (!p || !p->getter || !out) return false;
  if (p->getter == QUAV_HOST_ACCESSOR) {
    *out = Field<T>(object, p->dataOffset + p->param);
    return true;
  }
  typedef T (*Getter)(QUAVobjectStruct*, long);
  T value = T();
  if (!WithoutRaise([&] { value = reinterpret_cast<Getter>(p->getter)(object, p->param); }))
    return false;
  *out = value;
  return true;
}

template <typename T>
bool WriteProperty(QUAVobjectStruct* object, const char* name, ValueKind kind, T value,
                   void (*fieldSetter)(QUAVobjectStruct*, long, T)) {
  HostProperty* p = FindProperty(object, name, kind);
  if (!p || !p->setter) return false;
  if (p->setter == QUAV_HOST_ACCESSOR) {
    fieldSetter(object, p->dataOffset + p->param, value);
    return true;
  }
  typedef void (*Setter)(QUAVobjectStruct*, long, T);
  return WithoutRaise([&] { reinterpret_cast<Setter>(p->setter)(object, p->param, value); });
}

}  // namespace

// --- Refused memory

void NoteMemoryRefused() { sMemoryRefusals++; }
// Every request the host's copy of the foundation sees refused is counted, so a step that ignores
// a result still shows in the count (Publish compares it).
static const RefusalHook sHookBeforeHost = SetRefusalHook(NoteMemoryRefused);
unsigned long MemoryRefusals() { return sMemoryRefusals; }
bool MemoryRefused() { return sMemoryRefusals > 0; }

bool TextOf(const char* text, string* out) { return TextFrom(text, *out); }

// --- Classes

HostClass* DefineClass(const HostClassSpec& spec, string* error) {
  if ((spec.methodCount > 0 && !spec.methods) || (spec.propertyCount > 0 && !spec.properties) ||
      (spec.eventCount > 0 && !spec.events) || spec.methodCount < 0 || spec.propertyCount < 0 ||
      spec.eventCount < 0) {
    Refuse(error, "class %s lists members it does not give", spec.name ? spec.name : "");
    return nullptr;
  }
  unsigned long refusals = MemoryRefusals();
  HostClass* cls = NewClass(spec.name, spec.superclass, spec.instanceDataSize, error);
  if (!cls) return nullptr;
  if (ChainDepth(cls) > kMaxClassDepth) {
    Refuse(error, "class %s is nested too deeply", spec.name);
    delete cls;
    return nullptr;
  }
  cls->constructor = spec.constructor;
  cls->destructor = spec.destructor;
  for (int i = 0; i < spec.methodCount; i++)
    AddMethod(cls, spec.methods[i].function, spec.methods[i].declaration);
  for (int i = 0; i < spec.propertyCount; i++) {
    const HostPropertySpec& p = spec.properties[i];
    string declaration;
    TextOf(p.declaration, &declaration);
    AddProperty(cls, declaration, DeclaredName(p.declaration), DeclaredType(p.declaration),
                p.getter, p.setter, p.param);
  }
  for (int i = 0; i < spec.eventCount; i++) AddEvent(cls, spec.events[i]);
  return Publish(cls, refusals, error) ? cls : nullptr;
}

HostClass* RegisterClassRecord(QUAVclassDefinition* record, Plugin* plugin, string* error) {
  if (!record) {
    Refuse(error, "a nil class record");
    return nullptr;
  }
  const char* name = record->className ? record->className : "";
  if (record->version != kQUAVSDKVersion) {
    Refuse(error, "class %s has record version %ld; this host reads version %ld", name,
           record->version, kQUAVSDKVersion);
    return nullptr;
  }
  if ((record->propertyCount > 0 && !record->properties) ||
      (record->methodCount > 0 && !record->methods) || (record->eventCount > 0 && !record->events) ||
      record->propertyCount < 0 || record->methodCount < 0 || record->eventCount < 0) {
    Refuse(error, "class %s lists members it does not give", name);
    return nullptr;
  }
  unsigned long refusals = MemoryRefusals();
  HostClass* cls = NewClass(record->className, record->superclassName, record->instanceDataSize, error);
  if (!cls) return nullptr;
  if (ChainDepth(cls) > kMaxClassDepth) {
    Refuse(error, "class %s is nested too deeply", name);
    delete cls;
    return nullptr;
  }
  cls->record = record;
  cls->plugin = plugin;
  cls->constructor = record->constructor;
  cls->destructor = record->destructor;
  for (long i = 0; i < record->methodCount; i++)
    AddMethod(cls, record->methods[i].function, record->methods[i].declaration);
  for (long i = 0; i < record->propertyCount; i++) {
    const QUAVpropertyDefinition& p = record->properties[i];
    string propertyName, type;
    TextOf(p.name, &propertyName);
    TextOf(p.type, &type);
    string declaration = propertyName + " As " + type;
    AddProperty(cls, declaration, propertyName, type, p.getter, p.setter, p.param);
  }
  // The record learns its event words only from a class that is kept.
  SimpleVector<long> eventWords;
  // A refused entry here is counted too: Publish then drops the class before the words are read.
  for (long i = 0; i < record->eventCount; i++)
    (void)eventWords.push_back(AddEvent(cls, record->events[i].declaration));
  if (plugin) (void)plugin->classes.push_back(cls);
  if (!Publish(cls, refusals, error)) {
    if (plugin && plugin->classes.size() > 0 && plugin->classes.peek_back() == cls) plugin->classes.pop_back();
    return nullptr;
  }
  for (long i = 0; i < record->eventCount; i++) record->events[i].hostEvent = eventWords[static_cast<unsigned long>(i)];
  record->hostDataOffset = cls->dataOffset;
  return cls;
}

HostClass* FindClass(const char* name) {
  string key;
  StringMapCase<HostClass*>* classes = Classes();
  if (!name || !classes || !TextOf(name, &key)) return nullptr;
  HostClass* cls = nullptr;
  classes->GetEntry(key, cls);
  return cls;
}

// --- Instances

QUAVobjectStruct* NewInstance(const char* className) {
  HostClass* cls = FindClass(className);
  if (!cls) return nullptr;
  unsigned long words = (static_cast<unsigned long>(cls->instanceSize) + 3) / 4 + cls->events.size();
  unsigned long* memory = Noted(new (std::nothrow) unsigned long[words]());
  if (!memory) return nullptr;
  auto* object = reinterpret_cast<QUAVobjectStruct*>(memory);
  ObjectHeader* h = Header(object);
  h->refCount = 1;
  h->cls = cls;
  sLiveObjects++;

  HostClass* chain[kMaxClassDepth];
  int depth = Chain(cls, chain, kMaxClassDepth);
  for (int i = 0; i < depth; i++) {
    if (!chain[i]->constructor) continue;
    // A constructor that raises yields no object: what it built is undone by the destructors,
    // which see zeroed data for every class whose constructor did not run.
    if (!WithoutRaise([&] { chain[i]->constructor(object); })) {
      UnlockObject(object);
      return nullptr;
    }
  }
  return object;
}

void LockObject(QUAVobjectStruct* object) {
  if (object && !(Header(object)->flags & kObjectDying)) Header(object)->refCount++;
}

void UnlockObject(QUAVobjectStruct* object) {
  if (!object) return;
  ObjectHeader* h = Header(object);
  if (h->flags & kObjectDying) return;  // a destructor releasing its own object
  if (h->refCount == 0) {
    fprintf(stderr, "vqhost: object of class %s released more often than locked\n",
            h->cls->name.CString());
    return;
  }
  if (--h->refCount == 0) DestroyObject(object);
}

unsigned long ReferenceCount(const QUAVobjectStruct* object) {
  return object ? Header(object)->refCount : 0;
}

long LiveObjectCount() { return sLiveObjects; }

HostClass* ClassOf(const QUAVobjectStruct* object) { return object ? Header(object)->cls : nullptr; }

void* ClassData(QUAVobjectStruct* object, const HostClass* cls) {
  if (!object || !cls) return nullptr;
  return reinterpret_cast<char*>(object) + cls->dataOffset;
}

bool IsA(const QUAVobjectStruct* object, const char* className) {
  for (HostClass* c = ClassOf(object); c; c = c->superclass)
    if (className && c->name.CompareWithCase(className) == 0) return true;
  return false;
}

void* FindMethod(const QUAVobjectStruct* object, const char* name) {
  if (!object || !name) return nullptr;
  HostClass* cls = Header(object)->cls;
  long index;
  string key;
  if (!TextOf(name, &key) || !cls->methodIndex.GetEntry(key, index)) return nullptr;
  return cls->methods[static_cast<unsigned long>(index)]->function;
}

bool SetEventHandler(QUAVobjectStruct* object, const char* eventName, void* handler) {
  if (!object || !eventName) return false;
  long slot;
  string key;
  if (!TextOf(eventName, &key) || !Header(object)->cls->eventIndex.GetEntry(key, slot)) return false;
  HandlerSlots(object)[slot] = handler;
  return true;
}

void* EventHandler(QUAVobjectStruct* object, long eventId) {
  if (!object) return nullptr;
  long slot;
  if (!Header(object)->cls->eventSlotById.GetEntry(eventId, slot)) return nullptr;
  return HandlerSlots(object)[slot];
}

// --- Properties

bool GetInteger(QUAVobjectStruct* object, const char* name, long* out) {
  return ReadProperty(object, name, ValueKind::Integer, out);
}
bool SetInteger(QUAVobjectStruct* object, const char* name, long value) {
  return WriteProperty(object, name, ValueKind::Integer, value, &FieldSetInteger);
}

bool GetBoolean(QUAVobjectStruct* object, const char* name, bool* out) {
  unsigned char byte = 0;
  if (!out || !ReadProperty(object, name, ValueKind::Boolean, &byte)) return false;
  *out = byte != 0;
  return true;
}
bool SetBoolean(QUAVobjectStruct* object, const char* name, bool value) {
  return WriteProperty<unsigned char>(object, name, ValueKind::Boolean, value, &FieldSetBoolean);
}

bool GetDouble(QUAVobjectStruct* object, const char* name, double* out) {
  if (ReadProperty(object, name, ValueKind::Double, out)) return true;
  float single = 0;
  if (!out || !ReadProperty(object, name, ValueKind::Single, &single)) return false;
  *out = single;
  return true;
}
bool SetDouble(QUAVobjectStruct* object, const char* name, double value) {
  if (FindProperty(object, name, ValueKind::Single))
    return WriteProperty<float>(object, name, ValueKind::Single, static_cast<float>(value),
                                &FieldSetSingle);
  return WriteProperty(object, name, ValueKind::Double, value, &FieldSetDouble);
}

bool GetString(QUAVobjectStruct* object, const char* name, string* out) {
  HostProperty* p = FindProperty(object, name, ValueKind::String);
  if (!p || !p->getter || !out) return false;
  stringStorage* value = nullptr;
  if (p->getter == QUAV_HOST_ACCESSOR) {
    value = FieldGetString(object, p->dataOffset + p->param);
  } else {
    typedef stringStorage* (*Getter)(QUAVobjectStruct*, long);
    if (!WithoutRaise([&] { value = reinterpret_cast<Getter>(p->getter)(object, p->param); })) {
      stringStorage::Release(value);
      return false;
    }
  }
  out->AdoptReference(value);
  return true;
}
bool SetString(QUAVobjectStruct* object, const char* name, const string& value) {
  return WriteProperty(object, name, ValueKind::String, value.Storage(), &FieldSetString);
}

bool GetObject(QUAVobjectStruct* object, const char* name, QUAVobjectStruct** out) {
  HostProperty* p = FindProperty(object, name, ValueKind::Object);
  if (!p || !p->getter || !out) return false;
  QUAVobjectStruct* value = nullptr;
  if (p->getter == QUAV_HOST_ACCESSOR) {
    value = FieldGetObject(object, p->dataOffset + p->param);
  } else {
    typedef QUAVobjectStruct* (*Getter)(QUAVobjectStruct*, long);
    if (!WithoutRaise([&] { value = reinterpret_cast<Getter>(p->getter)(object, p->param); })) {
      UnlockObject(value);
      return false;
    }
  }
  *out = value;
  return true;
}
bool SetObject(QUAVobjectStruct* object, const char* name, QUAVobjectStruct* value) {
  return WriteProperty(object, name, ValueKind::Object, value, &FieldSetObject);
}

// --- Introspection

unsigned long MethodCount(const HostClass* cls) { return cls ? cls->methods.size() : 0; }

bool MethodAt(const HostClass* cls, unsigned long index, void** function, string* declaration) {
  if (!cls || index >= cls->methods.size()) return false;
  const HostMethod* m = cls->methods[index];
  if (function) *function = m->function;
  if (declaration) *declaration = m->declaration;
  return true;
}

unsigned long PropertyCount(const HostClass* cls) { return cls ? cls->properties.size() : 0; }

// One param serves both accessors. With a host accessor on either side it is the field's offset
// from the object's address, which the host's accessor functions expect; with two functions of
// the plug-in it is the record's param.
bool PropertyAt(const HostClass* cls, unsigned long index, void** getter, void** setter, long* param,
                string* declaration) {
  if (!cls || index >= cls->properties.size()) return false;
  const HostProperty* p = cls->properties[index];
  bool hostGetter = p->getter == QUAV_HOST_ACCESSOR;
  bool hostSetter = p->setter == QUAV_HOST_ACCESSOR;
  if (getter) *getter = hostGetter ? HostGetter(p->kind) : p->getter;
  if (setter) *setter = hostSetter ? HostSetter(p->kind) : p->setter;
  if (param) *param = (hostGetter || hostSetter) ? p->dataOffset + p->param : p->param;
  if (declaration) *declaration = p->declaration;
  return true;
}

// --- Exceptions

void RaiseException(QUAVobjectStruct* exception) {
  if (!exception) return;  // raising nil raises nothing
  LockObject(exception);   // before the release: it may be the pending one again
  UnlockObject(sPendingException);
  sPendingException = exception;
  sRaiseSerial++;
}

bool ExceptionPending() { return sPendingException != nullptr; }

QUAVobjectStruct* TakePendingException() {
  QUAVobjectStruct* e = sPendingException;
  sPendingException = nullptr;
  return e;
}

}  // namespace vqhost
