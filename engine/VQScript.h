// The VqScript host class: its records, its instance data and the functions the host calls on its
// objects; the plug-in's registration entry; the built-in host functions every script sees.
#ifndef VQ_ENGINE_VQSCRIPT_H
#define VQ_ENGINE_VQSCRIPT_H

#include <stdint.h>

#include "foundation/string.h"
#include "sdk/PluginMain.h"

class VQInterpreter;

enum ScriptState : int32_t {
  ScriptStateIdle = 0,
  ScriptStateRunning = 1,
  ScriptStateFinished = 2,
  ScriptStateError = 3,
};

// The instance data of a VqScript object. The host's own accessors address the fields by the
// offsets in the property records, so the layout is part of the host format.
struct VqScriptData {
  int32_t state;
  QUAVstringStruct* source;       // UTF-8; one reference held
  int32_t currentLineNumber;      // 0 for the object's whole life
  VQInterpreter* interpreter;     // owned
  QUAVstringStruct* encodingFont; // one reference held
  QUAVobjectStruct* context;      // one lock held
};
static_assert(sizeof(VqScriptData) == 24, "VqScript instance data is 24 bytes");

extern QUAVclassDefinition VqScriptClass;
extern QUAVevent VqScriptEvents[4];  // Input, Print, CompilerError, RuntimeError
extern QUAVclassDefinition VqScriptExceptionClass;
extern QUAVclassDefinition VqScriptAlreadyRunningExceptionClass;

// The host version from which the classes are registered.
constexpr double kMinimumHostVersion = 4.5;

// The object's data, nil for nil or an object of another class.
VqScriptData* VqScriptDataOf(QUAVobjectStruct* object);

void VqScriptInitializer(QUAVobjectStruct* object);
void VqScriptFinalizer(QUAVobjectStruct* object);
void VqScriptRun(QUAVobjectStruct* object);
void VqScriptPartialRun(QUAVobjectStruct* object, long millisec);
void VqScriptReset(QUAVobjectStruct* object);
void VqScriptPrecompile(QUAVobjectStruct* object);
void VqScriptSetSource(QUAVobjectStruct* object, long param, QUAVstringStruct* value);
void VqScriptSetContext(QUAVobjectStruct* object, long param, QUAVobjectStruct* value);

void ThrowScriptRunningException();

// --- The built-in host functions

struct BuiltinFunction {
  const char* declaration;  // a Function head in the script language
  const char* hostEntry;    // the name handed to the resolver
};
constexpr int kBuiltinFunctionCount = 94;
extern const BuiltinFunction kBuiltinFunctions[kBuiltinFunctionCount];

// Registers every built-in with the object's interpreter, each bound to a fresh lookup of its
// host entry.
void VqScriptInstallRuntime(VqScriptData* data);

// --- Host services of this unit: resolved by name on first use, neutral without the host's entry

void* Resolver(const char* name);
unsigned long QUAVCountClassMethods(QUAVclassRefStruct* cls);
bool QUAVGetClassMethod(QUAVclassRefStruct* cls, unsigned long index, void** function, string* declaration);
unsigned long QUAVCountClassProperties(QUAVclassRefStruct* cls);
bool QUAVGetClassProperty(QUAVclassRefStruct* cls, unsigned long index, void** getter, void** setter,
                          long* param, string* declaration);
unsigned long QUAVGetStackLimit();
void QUAVSetStackLimit(unsigned long limit);
void QUAVInitStackChecker(unsigned long base);

#endif
