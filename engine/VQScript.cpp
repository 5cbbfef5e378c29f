#include "engine/VQScript.h"

#include <strings.h>

#include "engine/VQScriptInterface.h"
#include "foundation/TextEncodingUtil.h"

namespace {

QUAVpropertyDefinition sVqScriptProperties[] = {
    {nullptr, "State", "Integer", 2, QUAV_HOST_ACCESSOR, QUAV_HOST_ACCESSOR, offsetof(VqScriptData, state)},
    {nullptr, "CurrentLineNumber", "Integer", 2, QUAV_HOST_ACCESSOR, nullptr,
     offsetof(VqScriptData, currentLineNumber)},
    {nullptr, "Source", "String", 0, QUAV_HOST_ACCESSOR, reinterpret_cast<void*>(&VqScriptSetSource),
     offsetof(VqScriptData, source)},
    {nullptr, "EncodingFont", "String", 0, QUAV_HOST_ACCESSOR, QUAV_HOST_ACCESSOR,
     offsetof(VqScriptData, encodingFont)},
    {nullptr, "Context", "Object", 2, QUAV_HOST_ACCESSOR, reinterpret_cast<void*>(&VqScriptSetContext),
     offsetof(VqScriptData, context)},
};

QUAVmethodDefinition sVqScriptMethods[] = {
    {reinterpret_cast<void*>(&VqScriptRun), 0, "Run()"},
    {reinterpret_cast<void*>(&VqScriptPartialRun), 0, "PartialRun(millisec As Integer)"},
    {reinterpret_cast<void*>(&VqScriptReset), 0, "Reset()"},
    {reinterpret_cast<void*>(&VqScriptPrecompile), 0, "Precompile()"},
};

constexpr int kPrivatePrefixLength = 8;  // "Private "

bool DeclaredPrivate(const string& declaration) {
  return declaration.Length() >= kPrivatePrefixLength &&
         strncasecmp(declaration.CString(), "Private ", kPrivatePrefixLength) == 0;
}

}  // namespace

QUAVevent VqScriptEvents[] = {
    {"Input(prompt As String) As String", 0},
    {"Print(msg As String)", 0},
    {"CompilerError(line As Integer, errorNumber As Integer, errorMsg As String)", 0},
    {"RuntimeError(line As Integer, error As RuntimeException)", 0},
};

QUAVclassDefinition VqScriptClass = {
    kQUAVSDKVersion, "VqScript", nullptr, sizeof(VqScriptData), 0,
    &VqScriptInitializer, &VqScriptFinalizer,
    sVqScriptProperties, sizeof sVqScriptProperties / sizeof sVqScriptProperties[0],
    sVqScriptMethods, sizeof sVqScriptMethods / sizeof sVqScriptMethods[0],
    VqScriptEvents, sizeof VqScriptEvents / sizeof VqScriptEvents[0]};

QUAVclassDefinition VqScriptExceptionClass = {
    kQUAVSDKVersion, "VqScriptException", "RuntimeException", 0, 0, nullptr, nullptr,
    nullptr, 0, nullptr, 0, nullptr, 0};

QUAVclassDefinition VqScriptAlreadyRunningExceptionClass = {
    kQUAVSDKVersion, "VqScriptAlreadyRunningException", "VqScriptException", 0, 0, nullptr, nullptr,
    nullptr, 0, nullptr, 0, nullptr, 0};

extern "C" QUAV_EXPORT void PluginEntry() {
  double version = QUAVGetVQVersion();
  // A NaN version compares unordered and is taken as new enough.
  if (version < kMinimumHostVersion) return;
  QUAVRegisterClass(&VqScriptClass);
  QUAVRegisterClass(&VqScriptExceptionClass);
  QUAVRegisterClass(&VqScriptAlreadyRunningExceptionClass);
}

VqScriptData* VqScriptDataOf(QUAVobjectStruct* object) {
  if (!object) return nullptr;
  return static_cast<VqScriptData*>(QUAVGetClassData(object, &VqScriptClass));
}

// When the exception cannot be made, the host was refused that request itself.
static void ThrowHostException(const char* className) {
  QUAVobjectStruct* e = QUAVnewInstance(className);
  if (!e) return;
  // The host keeps its own reference to a raised exception; ours from the making goes.
  QUAVRaiseException(e);
  QUAVUnlockObject(e);
}

void ThrowScriptRunningException() { ThrowHostException("VqScriptAlreadyRunningException"); }

// Memory the engine is refused in its constructor or a setter fails that call for the host, which
// would otherwise run nothing later without a word.
static void ThrowRefused() { ThrowHostException("RuntimeException"); }

// A handler of the object's own events runs inside its Run (or its compile). A new source or
// context there would free the code under the running script, and a second Run would restore the
// data area under the first; State, EncodingFont, Reset and PartialRun touch neither and go through.
static bool RefusedWhileRunning(VqScriptData* data) {
  if (!data->interpreter || !data->interpreter->IsRunning()) return false;
  ThrowScriptRunningException();
  return true;
}

void VqScriptInitializer(QUAVobjectStruct* object) {
  VqScriptData* data = VqScriptDataOf(object);
  if (!data) return;
  data->state = ScriptStateIdle;
  data->currentLineNumber = 0;
  data->source = nullptr;
  data->interpreter = new (std::nothrow) VQInterpreter(object);
  data->encodingFont = nullptr;
  data->context = nullptr;
  VqScriptInstallRuntime(data);
  if (!data->interpreter) ThrowRefused();
}

void VqScriptFinalizer(QUAVobjectStruct* object) {
  VqScriptData* data = VqScriptDataOf(object);
  if (!data) return;
  if (data->source) QUAVUnlockString(data->source);
  data->source = nullptr;
  delete data->interpreter;
  data->interpreter = nullptr;
  if (data->encodingFont) QUAVUnlockString(data->encodingFont);
  data->encodingFont = nullptr;
  if (data->context) QUAVUnlockObject(data->context);
  data->context = nullptr;
}

static void ResetState(VqScriptData* data) { data->state = ScriptStateIdle; }

void VqScriptReset(QUAVobjectStruct* object) {
  if (VqScriptData* data = VqScriptDataOf(object)) ResetState(data);
}

void VqScriptRun(QUAVobjectStruct* object) {
  VqScriptData* data = VqScriptDataOf(object);
  if (!data || RefusedWhileRunning(data)) return;
  if (data->state != ScriptStateIdle) ResetState(data);
  data->state = ScriptStateRunning;
  if (data->interpreter) data->interpreter->Run();
  if (data->state == ScriptStateRunning) data->state = ScriptStateFinished;
}

// Runs nothing: inside a run the interpreter leaves its run flag alone, and State stays 1.
void VqScriptPartialRun(QUAVobjectStruct* object, long millisec) {
  VqScriptData* data = VqScriptDataOf(object);
  if (!data) return;
  if (data->state != ScriptStateIdle && data->state != ScriptStateFinished) {
    ResetState(data);
    data->state = ScriptStateRunning;
  }
  if (!data->interpreter) return;
  data->state = ScriptStateRunning;
  if (data->interpreter->PartialRun(static_cast<unsigned long>(millisec)) &&
      data->state == ScriptStateRunning)
    data->state = ScriptStateFinished;
}

void VqScriptPrecompile(QUAVobjectStruct* object) {
  VqScriptData* data = VqScriptDataOf(object);
  if (data && data->interpreter) data->interpreter->Precompile();
}

void VqScriptSetSource(QUAVobjectStruct* object, long, QUAVstringStruct* value) {
  VqScriptData* data = VqScriptDataOf(object);
  if (!data || RefusedWhileRunning(data)) return;
  if (data->state == ScriptStateRunning) {
    ThrowScriptRunningException();
    return;
  }
  if (data->state != ScriptStateIdle) ResetState(data);
  if (data->source) QUAVUnlockString(data->source);
  data->source = QUAVConvertString(value, kEncodingUTF8);
  if (data->interpreter)
    data->interpreter->SetSource(QUAVstringStruct::CString(data->source),
                                 static_cast<unsigned long>(QUAVstringStruct::Length(data->source)));
  if (!data->interpreter || !data->interpreter->SourceText() ||
      (!data->source && QUAVstringStruct::Length(value) > 0))
    ThrowRefused();
}

void VqScriptSetContext(QUAVobjectStruct* object, long, QUAVobjectStruct* value) {
  VqScriptData* data = VqScriptDataOf(object);
  if (!data || RefusedWhileRunning(data)) return;
  if (data->state == ScriptStateRunning) {
    ThrowScriptRunningException();
    return;
  }
  // Lock before release: setting the same object again keeps it alive.
  if (value) QUAVLockObject(value);
  if (data->context) QUAVUnlockObject(data->context);
  data->context = value;

  VQInterpreter* interpreter = data->interpreter;
  if (!interpreter) return;
  interpreter->SetContext(value);
  interpreter->ClearHostCallbacks();
  VqScriptInstallRuntime(data);
  if (!value) return;

  QUAVclassRefStruct* cls = value->classRef;
  long methodCount = static_cast<long>(QUAVCountClassMethods(cls));
  for (long i = 0; i < methodCount; i++) {
    void* function = nullptr;
    string declaration;
    if (QUAVGetClassMethod(cls, static_cast<unsigned long>(i), &function, &declaration) &&
        !DeclaredPrivate(declaration))
      interpreter->RegisterHostMethod(function, true, declaration.CString());
  }
  long propertyCount = static_cast<long>(QUAVCountClassProperties(cls));
  for (long i = 0; i < propertyCount; i++) {
    void* getter = nullptr;
    void* setter = nullptr;
    long param = 0;
    string declaration;
    if (QUAVGetClassProperty(cls, static_cast<unsigned long>(i), &getter, &setter, &param, &declaration) &&
        !DeclaredPrivate(declaration))
      interpreter->RegisterHostProperty(getter, setter, param, declaration.CString());
  }
}

// --- Built-in host functions

const BuiltinFunction kBuiltinFunctions[kBuiltinFunctionCount] = {
#define BUILTIN(declaration, entry) {declaration, entry},
#include "engine/builtins.def"
#undef BUILTIN
};

void VqScriptInstallRuntime(VqScriptData* data) {
  if (!data || !data->interpreter) return;
  for (const BuiltinFunction& f : kBuiltinFunctions)
    data->interpreter->RegisterHostMethod(Resolver(f.hostEntry), false, f.declaration);
}

// --- Host services of this unit

void* Resolver(const char* name) { return CallResolver(name); }

#define ENGINE_WRAPPER(result, neutral, name, entry, params, args) \
  result name params {                                             \
    typedef result(*Entry) params;                                 \
    static Entry sEntry;                                           \
    if (!sEntry) sEntry = reinterpret_cast<Entry>(Resolver(entry)); \
    if (sEntry) return sEntry args;                                \
    return neutral;                                                \
  }

ENGINE_WRAPPER(unsigned long, 0, QUAVCountClassMethods, "QUAVCountClassMethods",
               (QUAVclassRefStruct* cls), (cls))
ENGINE_WRAPPER(unsigned long, 0, QUAVCountClassProperties, "QUAVCountClassProperties",
               (QUAVclassRefStruct* cls), (cls))
ENGINE_WRAPPER(unsigned long, 0, QUAVGetStackLimit, "QUAVGetStackLimit", (), ())
ENGINE_WRAPPER(void, void(), QUAVSetStackLimit, "QUAVSetStackLimit", (unsigned long limit), (limit))
ENGINE_WRAPPER(void, void(), QUAVInitStackChecker, "QUAVInitStackChecker", (unsigned long base), (base))
#undef ENGINE_WRAPPER

// The host answers a Boolean in its low byte.
bool QUAVGetClassMethod(QUAVclassRefStruct* cls, unsigned long index, void** function, string* declaration) {
  typedef unsigned char (*Entry)(QUAVclassRefStruct*, unsigned long, void**, string*);
  static Entry sEntry;
  if (!sEntry) sEntry = reinterpret_cast<Entry>(Resolver("QUAVGetClassMethod"));
  return sEntry && sEntry(cls, index, function, declaration) != 0;
}

bool QUAVGetClassProperty(QUAVclassRefStruct* cls, unsigned long index, void** getter, void** setter,
                          long* param, string* declaration) {
  typedef unsigned char (*Entry)(QUAVclassRefStruct*, unsigned long, void**, void**, long*, string*);
  static Entry sEntry;
  if (!sEntry) sEntry = reinterpret_cast<Entry>(Resolver("QUAVGetClassProperty"));
  return sEntry && sEntry(cls, index, getter, setter, param, declaration) != 0;
}
