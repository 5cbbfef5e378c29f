// Our own small host: it loads plug-ins, serves them the host services by name, keeps the classes
// they register beside classes of its own, makes instances, dispatches events and calls members
// through their records. A host program (the runner, the tests) drives it through this header.
//
// Ownership follows the SDK's rules: handler arguments are borrowed; a built string, a new
// instance, a getter's result and an event handler's result carry one reference for the receiver.
#pragma once

#include "foundation/SimpleVector.h"
#include "foundation/IntMap.h"
#include "foundation/string.h"
#include "foundation/stringmap.h"
#include "sdk/SDKRecords.h"

namespace vqhost {

// Object header: word 0 the reference count, word 1 the class, word 2 flags, word 3 spare.
// A root class's instance data starts right after it.
constexpr long kObjectHeaderSize = 16;

// The host's version until a program sets another.
constexpr double kDefaultHostVersion = 4.5;

enum class ValueKind { Integer, Boolean, Single, Double, String, Object };

struct Plugin;

struct HostMethod {
  void* function;
  string declaration;
  string name;
};

struct HostProperty {
  string declaration;  // as introspection answers it, e.g. "Count As Integer"
  string name;
  string type;
  ValueKind kind;
  void* getter;        // QUAV_HOST_ACCESSOR, a function, or nil (write-only)
  void* setter;        // QUAV_HOST_ACCESSOR, a function, or nil (read-only)
  long param;
  long dataOffset;     // of the declaring class: host accessors address dataOffset + param
};

struct HostEvent {
  string declaration;
  string name;
  long id;             // the word written into the plug-in's event record
};

// A class: registered by a plug-in, defined by the host program, or one of the host's own.
// Member lists hold the inherited members first, then the class's own.
struct HostClass {
  string name;
  HostClass* superclass;
  QUAVclassDefinition* record;  // nil for classes the host program defined
  Plugin* plugin;               // nil for the host's and the program's classes
  long dataOffset;              // where this class's instance data starts in an object
  long dataSize;
  long instanceSize;            // header plus the data of every class in the chain
  QUAVobjectFunction constructor;
  QUAVobjectFunction destructor;
  SimpleVector<HostMethod*> methods;
  SimpleVector<HostProperty*> properties;
  SimpleVector<HostEvent*> events;
  StringMap<long> methodIndex{4};   // names ignore case, as the language does
  StringMap<long> propertyIndex{4};
  StringMap<long> eventIndex{4};
  IntMap<long> eventSlotById;
};

struct Plugin {
  string path;
  void* handle;
  int versionAnnouncements;  // calls of "RegisterPluginVersion" while it started
  long sdkVersion;           // the last version it announced, 0 for none
  SimpleVector<HostClass*> classes;
  SimpleVector<string> errors;  // refused registrations
};

// --- Refused memory

// Whether the heap has refused the host a request since the process started: a table, a class or
// member, a plug-in's record, or a name to look up that it could not make. What then failed (a
// class not registered, a lookup that found nothing) is a refusal, not an absence.
bool MemoryRefused();

// --- Plug-ins

// dlopen(RTLD_NOW), then QUAVPluginMain with our resolver. Nil with a readable reason in *error
// when the file, its entry point or a symbol it needs is missing. Loading a loaded file again
// answers the same plug-in without starting it twice.
Plugin* LoadPlugin(const char* path, string* error);

// The address of an exported symbol of the first loaded plug-in that has it, or nil: how the host
// reaches ScriptEngine's own routines (CreateArray) for the built-ins.
void* FindPluginSymbol(const char* name);

// --- Services

// The resolver handed to plug-ins: the entry point of a service by its exact name, or nil.
void* Resolve(const char* name);
// Adds or replaces a service; a nil entry withholds it.
void SetService(const char* name, void* entry);
void WithholdService(const char* name);
// The host's own table again, nothing withheld.
void RestoreServices();

void SetHostVersion(double version);  // what "QUAVGetVQVersion" answers
double HostVersion();

unsigned long StackLimit();
unsigned long StackCheckerBase();  // the last argument of "QUAVInitStackChecker"
int YieldCount();

// Start-up and registration calls in order ("RegisterPluginVersion 6", "PluginRegisterClass X"),
// for programs that report or check them; AddTrace lets a program put its own marks between.
const SimpleVector<string>& Trace();
void AddTrace(const string& line);
void ClearTrace();

// --- Classes

struct HostMethodSpec {
  void* function;           // takes the object first
  const char* declaration;  // "Function Twice(self As Integer, x As Integer) As Integer"
};
struct HostPropertySpec {
  const char* declaration;  // "Count As Integer", "Private Secret As String"
  void* getter;
  void* setter;
  long param;
};
struct HostClassSpec {
  const char* name;
  const char* superclass;  // nil or "" for none
  long instanceDataSize;
  QUAVobjectFunction constructor;
  QUAVobjectFunction destructor;
  const HostMethodSpec* methods;
  int methodCount;
  const HostPropertySpec* properties;
  int propertyCount;
  const char* const* events;  // declarations, "Changed(value As Integer)"
  int eventCount;
};

// A class of the host program. Nil with the reason in *error when the name is taken, the
// superclass unknown or the definition malformed.
HostClass* DefineClass(const HostClassSpec& spec, string* error);
// What "PluginRegisterClass" does, with the reason for a refusal.
HostClass* RegisterClassRecord(QUAVclassDefinition* record, Plugin* plugin, string* error);
// By exact name; the host's own classes "RuntimeException", "OutOfBoundsException" and
// "stackOverflowException" are always there.
HostClass* FindClass(const char* name);

// --- Instances

// A new object with one reference for the caller; nil for an unknown class, a failed allocation,
// or a constructor that raised (its exception stays pending: TakePendingException).
QUAVobjectStruct* NewInstance(const char* className);
void LockObject(QUAVobjectStruct* object);
// The last release runs the destructors, the class's own first, and frees the object.
void UnlockObject(QUAVobjectStruct* object);
unsigned long ReferenceCount(const QUAVobjectStruct* object);
long LiveObjectCount();

HostClass* ClassOf(const QUAVobjectStruct* object);
// The instance data that cls's record describes inside object.
void* ClassData(QUAVobjectStruct* object, const HostClass* cls);
bool IsA(const QUAVobjectStruct* object, const char* className);

// The function of the first method of that name (ignoring case), nil when the class has none.
void* FindMethod(const QUAVobjectStruct* object, const char* name);

// Attaches a handler (taking the object first, then the event's arguments) to one object's event;
// a nil handler detaches. False when the class has no such event.
bool SetEventHandler(QUAVobjectStruct* object, const char* eventName, void* handler);

// --- Properties, through the class's records. False when there is no such property, its type is
// of another kind, the needed accessor is missing (read-only, write-only), or an accessor function
// raised an exception (which stays pending). Results carry one reference for the caller; values
// passed in are borrowed.
bool GetInteger(QUAVobjectStruct* object, const char* name, long* out);
bool SetInteger(QUAVobjectStruct* object, const char* name, long value);
bool GetBoolean(QUAVobjectStruct* object, const char* name, bool* out);
bool SetBoolean(QUAVobjectStruct* object, const char* name, bool value);
bool GetDouble(QUAVobjectStruct* object, const char* name, double* out);
bool SetDouble(QUAVobjectStruct* object, const char* name, double value);
bool GetString(QUAVobjectStruct* object, const char* name, string* out);
bool SetString(QUAVobjectStruct* object, const char* name, const string& value);
bool GetObject(QUAVobjectStruct* object, const char* name, QUAVobjectStruct** out);
bool SetObject(QUAVobjectStruct* object, const char* name, QUAVobjectStruct* value);

// --- Exceptions raised through "RuntimeRaiseException"

bool ExceptionPending();
// The pending exception with its reference, now the caller's; nil when none.
QUAVobjectStruct* TakePendingException();

// --- The executable's exports

int AlertCount();  // calls of DisplayRuntimeErrorAlert

}  // namespace vqhost
