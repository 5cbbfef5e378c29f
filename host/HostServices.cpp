// The service table and the services that are not about classes and objects.
#include <stdio.h>
#include <stdlib.h>

#include "host/HostBuiltins.h"
#include "host/Host_p.h"

namespace vqhost {
namespace {

StringMapCase<void*>* sServices;
double sHostVersion = kDefaultHostVersion;
unsigned long sStackLimit = 0;  // 0: the host sets no limit
unsigned long sStackCheckerBase = 0;
int sYields = 0;
SimpleVector<string> sTrace;

// --- Services. Each takes nil where a handle is expected and answers neutrally.

void RegisterPluginVersion(long version) {
  char line[48];
  snprintf(line, sizeof line, "RegisterPluginVersion %ld", version);
  AddTrace(line);
  if (Plugin* p = LoadingPlugin()) {
    p->versionAnnouncements++;
    p->sdkVersion = version;
  }
}

double GetVQVersion() { return sHostVersion; }

void PluginRegisterClass(QUAVclassDefinition* record) {
  string error;
  string line = string("PluginRegisterClass ") + string(record ? record->className : nullptr);
  if (!RegisterClassRecord(record, LoadingPlugin(), &error)) {
    line += " refused: ";
    line += error;
    if (Plugin* p = LoadingPlugin()) (void)p->errors.push_back(error);  // best effort: it is printed
    fprintf(stderr, "vqhost: %s\n", error.CString());
  }
  AddTrace(line);
}

QUAVobjectStruct* PluginNewInstance(const char* className) { return NewInstance(className); }

void RuntimeRaiseException(QUAVobjectStruct* exception) { RaiseException(exception); }

// Text from a plug-in is UTF-8, and the string says so.
stringStorage* BuildString(const char* text, int length) {
  if (!text || length <= 0) return nullptr;  // the empty string is nil
  string s;
  s.ConstructFromBuffer(text, length);
  s.SetEncoding(kEncodingUTF8);
  return s.ExtractStringStorage();
}

// Always a storage of its own, so relabelling the result never relabels the source.
stringStorage* ConvertString(stringStorage* source, unsigned long encoding) {
  if (!source) return nullptr;
  string converted = ConvertEncoding(string(source), encoding);
  if (converted.Storage() == source) {
    string copy;
    copy.ConstructFromBuffer(source->CString(), source->length);
    copy.SetEncoding(source->encoding);
    converted = copy;
  }
  // iconv asks the heap itself: its refusal reaches no hook.
  if (converted.Length() == 0 && source->length > 0) NoteMemoryRefused();
  return converted.ExtractStringStorage();
}

void SetStringEncoding(stringStorage* s, unsigned long encoding) {
  if (s) s->encoding = static_cast<uint32_t>(encoding);
}

void LockString(stringStorage* s) {
  if (s) s->AddReference();
}

void UnlockString(stringStorage* s) { stringStorage::Release(s); }

void* GetEventInstance(QUAVcontrolInstanceStruct* instance, long eventId) {
  return EventHandler(reinterpret_cast<QUAVobjectStruct*>(instance), eventId);
}

const HostClass* ClassOfRef(QUAVclassRefStruct* ref) { return reinterpret_cast<HostClass*>(ref); }

unsigned long CountClassMethods(QUAVclassRefStruct* cls) { return MethodCount(ClassOfRef(cls)); }

unsigned char GetClassMethod(QUAVclassRefStruct* cls, unsigned long index, void** function,
                             string* declaration) {
  return MethodAt(ClassOfRef(cls), index, function, declaration);
}

unsigned long CountClassProperties(QUAVclassRefStruct* cls) {
  return PropertyCount(ClassOfRef(cls));
}

unsigned char GetClassProperty(QUAVclassRefStruct* cls, unsigned long index, void** getter,
                               void** setter, long* param, string* declaration) {
  return PropertyAt(ClassOfRef(cls), index, getter, setter, param, declaration);
}

unsigned long GetStackLimit() { return sStackLimit; }
void SetStackLimit(unsigned long limit) { sStackLimit = limit; }
void InitStackChecker(unsigned long base) { sStackCheckerBase = base; }

// The host has nothing to run meanwhile: a yield returns at once.
void YieldToVQ() { sYields++; }

// Nil when the table cannot be made: every service is then missing, and the refusal is noted for
// the program to report.
StringMapCase<void*>* Services() {
  if (!sServices) {
    sServices = NewNoted<StringMapCase<void*>>();
    if (!sServices) return nullptr;
    RestoreServices();
  }
  return sServices;
}

}  // namespace

void* Resolve(const char* name) {
  StringMapCase<void*>* services = Services();
  string key;
  if (!name || !services || !TextOf(name, &key)) return nullptr;
  void* entry = nullptr;
  services->GetEntry(key, entry);
  return entry;
}

void SetService(const char* name, void* entry) {
  StringMapCase<void*>* services = Services();
  string key;
  if (name && services && TextOf(name, &key)) (void)services->AddEntry(key, entry);  // a refusal is counted
}

void WithholdService(const char* name) { SetService(name, nullptr); }

void RestoreServices() {
#define HOST_SERVICE(name, function) SetService(name, reinterpret_cast<void*>(&function));
#include "host/HostServices.def"
#undef HOST_SERVICE
  AddBuiltinServices();
}

void SetHostVersion(double version) { sHostVersion = version; }
double HostVersion() { return sHostVersion; }
unsigned long StackLimit() { return sStackLimit; }
unsigned long StackCheckerBase() { return sStackCheckerBase; }
int YieldCount() { return sYields; }

const SimpleVector<string>& Trace() { return sTrace; }
void AddTrace(const string& line) { (void)sTrace.push_back(line); }  // best effort
void ClearTrace() { sTrace.deleteAll(); }

}  // namespace vqhost
