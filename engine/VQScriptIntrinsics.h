// What a running script reaches of the engine that runs it: the runtime glue (text in and out,
// yields, the start and end of a run, string comparison, the hook for uncaught exceptions), the
// run-time records of the built-in classes, the runtime function table the linker binds imports
// through, and the prefix module of declarations every script is compiled against.
#ifndef VQ_ENGINE_VQSCRIPTINTRINSICS_H
#define VQ_ENGINE_VQSCRIPTINTRINSICS_H

#include <stdint.h>

#include "codegen/minilinker.h"
#include "compiler/model/datatypes.h"
#include "foundation/string.h"
#include "foundation/stringmap.h"
#include "runtime/RuntimeExceptionFoundation.h"
#include "runtime/RuntimeArrayFoundation.h"
#include "runtime/RuntimeObjectFoundation.h"
#include "runtime/variantdata.h"

class VqScriptCorrespondent;
class ModuleDeclaration;
class ClassDeclaration;
class FunctionDeclaration;

// --- The run's state

void InitVqScriptRuntime();
void SetRuntimeCorrespondent(VqScriptCorrespondent* correspondent);
VqScriptCorrespondent* GetRuntimeCorrespondent();
// Releases the run's reserved exceptions, takes the objects the run leaves alive off the live
// list (they would point at freed records) and frees the run's class records, the script's and
// the built-in ones; also the program's last call ("RuntimeExit").
void ExitVqScriptRuntime();
// RuntimeNewClass for the script's class retrievers ("RuntimeNewClass"): the run owns the record.
RuntimeClass* VqScriptNewClass(RuntimeClass* superclass, int32_t methodCount, int32_t interfaceCount,
                               int32_t eventCount, int32_t staticSlotCount, int32_t propertyCount);
// The head of the run's class list, newest first; nil when empty.
RuntimeClass* GetRunClassList();

// The built-in class records of a run: the exception records made when it begins, Variant's on
// demand; each is kept for the run's later lookups, so a New or a raise finds its class in one
// step.
enum VqScriptBuiltinClass {
  kRuntimeExceptionRecord,
  kOutOfMemoryExceptionRecord,
  kNilObjectExceptionRecord,
  kIllegalCastExceptionRecord,
  kTypeMismatchExceptionRecord,
  kOutOfBoundsExceptionRecord,
  kStackOverflowExceptionRecord,
  kVariantRecord,
  kBuiltinClassCount
};
// The exception records come first: a run makes them, and one exception of each, before its code
// starts.
constexpr int kExceptionRecordCount = kVariantRecord;

// The passes of the end of a run's release of the globals: a pass goes again only while the one
// before it finalized an object its destructors had kept (whose fields' destructors may have
// stored into what the pass had released). Destructors that make a new object at each release
// would otherwise hold the host for ever; what they leave is left alive, as a cycle is.
constexpr int32_t kMaxGlobalReleasePasses = 16;

// What the engine keeps for the run in progress, in one record: a yield and a nested run save and
// restore it whole, and the entry points generated code calls on every pass find it in one step.
struct VqScriptRunRecord {
  VqScriptCorrespondent* correspondent;
  // The correspondent again when its ScriptYield may do something; nil when it is known to do
  // nothing, so a loop pass's yield costs a test.
  VqScriptCorrespondent* yielder;
  uintptr_t stackLimit;  // 0: no run has taken the stack's bounds
  struct VqScriptListedClass* classList;
  // The records the script's class retrievers made this run, newest first. Every run makes them
  // afresh (the retrievers' caches start at 0 with the globals), so the run frees them.
  struct VqScriptListedClass* scriptClasses;
  RuntimeClass* builtins[kBuiltinClassCount];  // nil until made; each is also on classList
  // One exception of each exception record, raised when the heap refuses a new one; the run holds
  // a reference to each until its records are freed.
  RuntimeObject* reserve[kExceptionRecordCount];
  // Open from the run's start until its records are freed; nil once closed (or for a run made
  // without a bracket).
  RuntimeObjectEra* era;
  int32_t releasePasses;            // the end's passes over the globals so far
  uint32_t keptFinalizedBefore;     // CountKeptObjectsFinalized() at the last question
};

// Everything process-wide that a run changes. A run started while another is in progress (a host
// call made by the outer script runs a second script) must hand all of it back, or the outer run
// goes on with the inner run's correspondent and with exception classes that are freed.
struct VqScriptRunState {
  VqScriptRunRecord run;
#define RUNTIME_EXCEPTION_KIND(name, raisedFor) RuntimeClass* name##Class;
#include "runtime/RuntimeExceptionKinds.def"
#undef RUNTIME_EXCEPTION_KIND
  RuntimeExceptionHook unhandledHook;
  void* entryFrameMark;
  RuntimeObjectEra era;  // the new run's
};

// The bracket around one run of linked code: saves the state into *saved, starts a fresh run
// with the correspondent, takes the thread's stack bounds and makes the run's exception records
// with one exception of each. False when the heap refuses those: the state is back as it was and
// the run must not start (EndVqScriptRun is not called). The end frees the run's records and
// restores *saved.
bool BeginVqScriptRun(VqScriptRunState* saved, VqScriptCorrespondent* correspondent);
void EndVqScriptRun(VqScriptRunState const* saved);
// The bracket RunReadyCode::Run calls, built on the two above.
RunBracket* VqScriptRunBracket();
// Begins the next run through the bracket before the code's Run enters it, so that a run whose
// records cannot be made never starts: false then, nothing begun. When the code's Run returns
// without entering the bracket (it returned false), CancelVqScriptRun ends the begun run.
bool PrepareVqScriptRun(VqScriptCorrespondent* correspondent);
void CancelVqScriptRun();

// --- Entry points reached from generated code (bound through the runtime function table)

stringStorage* Input(stringStorage* prompt);
void Print(stringStorage* text);
int32_t CompareStringsInternal(stringStorage* a, stringStorage* b);
void RuntimeInit();
// Asked by the end of a run before each further pass over the globals, once one is still set: 1
// for the second pass, then only while the pass before finalized an object its destructors had
// kept, and never past kMaxGlobalReleasePasses ("RuntimeReleaseGlobalsAgain").
int32_t RuntimeReleaseGlobalsAgain();
void RuntimeYield();
// What a loop's yield is bound to when the code's only correspondent has a silent yield.
void RuntimeSilentYield();
void RuntimeStackCheck();
void RuntimeDebugEntry();
void DisableAutoWaitCursor();
void EnableAutoWaitCursor();
void UnhandledException(RuntimeObject* exception);
// The text's length-prefixed and NUL-terminated bytes, inside its own storage: nothing allocated.
unsigned char* StringToPString(stringStorage* s);
char* StringToCString(stringStorage* s);
// The first four bytes of the text, blank-padded, as one word in memory order.
uint32_t StringToOSType(stringStorage* s);
// Bound to every import the linker finds neither in the script nor in the table: a call of it
// raises RuntimeException instead of jumping into garbage. Ignores whatever it is passed.
void RaiseUnboundCall();
// An array cast hands over the same array with one reference more for the caller.
RuntimeArrayObject* RuntimeCreateArrayCastWrapper(RuntimeArrayObject* a);

// The stack the check leaves free under the deepest frame it lets run: room for the raise, the
// handler walk, the hook and the RuntimeError event with its host handler, plus one more frame of
// the largest size a method reasonably has (the prolog touches its frame before it checks).
#if defined(__SANITIZE_ADDRESS__)
constexpr uintptr_t kStackHeadroom = 1024 * 1024;  // instrumented frames are several times larger
#else
constexpr uintptr_t kStackHeadroom = 256 * 1024;
#endif
// The lowest address the check lets a frame reach in the current run; 0 outside a run.
uintptr_t CurrentStackLimit();

// --- Built-in class records, made once per run

// The run's built-in record of that name (ignoring case), or nil; the lookups below keep their
// records by kind and search nothing.
RuntimeClass* FindNamedClass(string name);
RuntimeClass* RuntimeExceptionLookup();
RuntimeClass* OutOfMemoryExceptionLookup();
RuntimeClass* NilObjectExceptionLookup();
RuntimeClass* IllegalCastExceptionLookup();
RuntimeClass* TypeMismatchExceptionLookup();
RuntimeClass* OutOfBoundsExceptionLookup();
RuntimeClass* StackOverflowExceptionLookup();
void InitializeException(RuntimeObject* o);
void UninitializeException(RuntimeObject* o);
constexpr int32_t kExceptionInstanceSize = 24;

// --- Variant objects: the object header, then one VariantData

struct RuntimeVariant {
  RuntimeObject header;
  VariantData data;
};
constexpr int32_t kVariantInstanceSize = 40;
static_assert(sizeof(RuntimeVariant) == kVariantInstanceSize, "a Variant object is 40 bytes");

RuntimeClass* VariantLookup();
void InitializeVariant(RuntimeObject* o);
void UninitializeVariant(RuntimeObject* o);

RuntimeVariant* VariantFromInteger(int32_t value);
RuntimeVariant* VariantFromColor(int32_t value);
RuntimeVariant* VariantFromDouble(double value);
RuntimeVariant* VariantFromObject(RuntimeObject* value);
RuntimeVariant* VariantFromString(stringStorage* value);
RuntimeVariant* VariantFromBoolean(int32_t value);

int32_t Variant_Type(RuntimeVariant* v);
int32_t Variant_IsNumeric(RuntimeVariant* v);
int32_t Variant_IsNull(RuntimeVariant* v);
int32_t Variant_Hash(RuntimeVariant* v);
int32_t Variant_Equals(RuntimeVariant* a, RuntimeVariant* b);
int32_t Variant_IntegerValue(RuntimeVariant* v);
int32_t Variant_ColorValue(RuntimeVariant* v);
double Variant_DoubleValue(RuntimeVariant* v);
RuntimeObject* Variant_ObjectValue(RuntimeVariant* v);
stringStorage* Variant_StringValue(RuntimeVariant* v);
int32_t Variant_BooleanValue(RuntimeVariant* v);
int32_t VariantIsA(RuntimeVariant* v, RuntimeClass* c);
RuntimeObject* VariantTypecast(RuntimeVariant* v, RuntimeClass* c);

// --- The runtime function table

// A new table, owned by the caller. With silentYield the loops' yield is bound to a routine that
// does nothing: only for code that runs with no other correspondent than one whose yield is
// silent (YieldIsSilent).
RuntimeFunctionTable* MakeVqScriptRuntimeFunctionTable(bool silentYield = false);

struct RuntimeFunctionRow {
  const char* key;
  void* entry;
};
extern const RuntimeFunctionRow kRuntimeFunctionRows[];
extern const int kRuntimeFunctionRowCount;

// --- The prefix module

ModuleDeclaration* MakeVqScriptRuntimeDeclarations();
FunctionDeclaration* MakeRuntimeMethodDeclaration(string linkName, string baseName, IRDataType returnType,
                                                  IRDataType p1, IRDataType p2, IRDataType p3);
ClassDeclaration* MakeVariantDeclaration();
ClassDeclaration* MakeRuntimeExceptionDeclaration();
ClassDeclaration* MakeRuntimeExceptionSubclassDeclaration(ClassDeclaration* parent, string name,
                                                          string lookupLinkName);
FunctionDeclaration* MakeVariantMethodDeclaration(string name, int slot, IRDataType returnType,
                                                  IRDataType p1, IRDataType p2);

#endif
