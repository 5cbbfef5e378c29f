// A stand-in for ScriptEngine that registers a VqScript class of the same shape and "runs" a
// text of one command per line, so the runner's wiring is tested apart from the compiler:
//   print TEXT     the Print event with TEXT
//   input          the Input event, then Print of "read: " and the answer
//   error N        a compile error N on this line; a text with any runs nothing
//   raise CLASS    the RuntimeError event with a new CLASS object; the run stops
//   leak           builds a string and an object and keeps them (the runner's leak check)
// Other lines (comments) are skipped.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "foundation/string.h"
#include "sdk/HostExports.h"
#include "sdk/PluginMain.h"

namespace {

struct ScriptData {
  QUAVstringStruct* source;
};

void Constructor(QUAVobjectStruct*) {}
void Destructor(QUAVobjectStruct* self);
void SetSource(QUAVobjectStruct* self, long param, QUAVstringStruct* value);
void Run(QUAVobjectStruct* self);

QUAVpropertyDefinition sProperties[] = {
    {"", "Source", "String", 0, QUAV_HOST_ACCESSOR, reinterpret_cast<void*>(&SetSource), 0},
};
QUAVmethodDefinition sMethods[] = {{reinterpret_cast<void*>(&Run), 0, "Run()"}};
QUAVevent sEvents[] = {
    {"Input(prompt As String) As String", 0},
    {"Print(msg As String)", 0},
    {"CompilerError(line As Integer, errorNumber As Integer, errorMsg As String)", 0},
    {"RuntimeError(line As Integer, error As RuntimeException)", 0},
};
QUAVclassDefinition sClass = {kQUAVSDKVersion, "VqScript", nullptr, sizeof(ScriptData), 0,
                              &Constructor, &Destructor, sProperties, 1, sMethods, 1, sEvents, 4};

ScriptData* Data(QUAVobjectStruct* self) { return static_cast<ScriptData*>(QUAVGetClassData(self, &sClass)); }

void* Handler(QUAVobjectStruct* self, int event) {
  return QUAVGetEventInstance(reinterpret_cast<QUAVcontrolInstanceStruct*>(self), &sEvents[event]);
}

void Destructor(QUAVobjectStruct* self) { QUAVUnlockString(Data(self)->source); }

void SetSource(QUAVobjectStruct* self, long, QUAVstringStruct* value) {
  QUAVLockString(value);
  QUAVUnlockString(Data(self)->source);
  Data(self)->source = value;
}

void Print(QUAVobjectStruct* self, const char* text, int length) {
  typedef void (*PrintHandler)(QUAVobjectStruct*, QUAVstringStruct*);
  QUAVstringStruct* s = QUAVBuildString(text, length);
  if (auto handler = reinterpret_cast<PrintHandler>(Handler(self, 1))) handler(self, s);
  QUAVUnlockString(s);
}

// Runs the commands, or with compileOnly only reports the compile errors; true when one was met.
bool Execute(QUAVobjectStruct* self, const char* text, int n, bool compileOnly) {
  bool failed = false;
  long line = 0;
  for (int at = 0; at < n; line++) {
    const char* end = static_cast<const char*>(memchr(text + at, '\n', n - at));
    int length = end ? static_cast<int>(end - (text + at)) : n - at;
    const char* p = text + at;
    at += length + 1;
    if (compileOnly) {
      if (length > 6 && memcmp(p, "error ", 6) == 0) {
        typedef void (*ErrorHandler)(QUAVobjectStruct*, long, long, QUAVstringStruct*);
        if (auto handler = reinterpret_cast<ErrorHandler>(Handler(self, 2)))
          handler(self, line, atol(p + 6), nullptr);
        failed = true;
      }
    } else if (length > 6 && memcmp(p, "print ", 6) == 0) {
      Print(self, p + 6, length - 6);
    } else if (length == 5 && memcmp(p, "input", 5) == 0) {
      typedef QUAVstringStruct* (*InputHandler)(QUAVobjectStruct*, QUAVstringStruct*);
      auto handler = reinterpret_cast<InputHandler>(Handler(self, 0));
      QUAVstringStruct* answer = handler ? handler(self, nullptr) : nullptr;
      string line = string("read: ") + string(reinterpret_cast<stringStorage*>(answer));
      QUAVUnlockString(answer);
      Print(self, line.CString(), static_cast<int>(line.Length()));
    } else if (length == 4 && memcmp(p, "leak", 4) == 0) {
      // Reachable, so LeakSanitizer leaves the report to the runner.
      static QUAVstringStruct* sKeptString = QUAVBuildString("kept", 4);
      static QUAVobjectStruct* sKeptObject = QUAVnewInstance("RuntimeException");
      (void)sKeptString;
      (void)sKeptObject;
    } else if (length > 6 && memcmp(p, "raise ", 6) == 0) {
      char name[64];
      snprintf(name, sizeof name, "%.*s", length - 6, p + 6);
      typedef void (*RuntimeErrorHandler)(QUAVobjectStruct*, long, QUAVobjectStruct*);
      QUAVobjectStruct* e = QUAVnewInstance(name);
      if (auto handler = reinterpret_cast<RuntimeErrorHandler>(Handler(self, 3))) handler(self, line, e);
      QUAVUnlockObject(e);
      return true;
    }
  }
  return failed;
}

void Run(QUAVobjectStruct* self) {
  QUAVstringStruct* source = Data(self)->source;
  const char* text = QUAVstringStruct::CString(source);
  int n = QUAVstringStruct::Length(source);
  if (!Execute(self, text, n, true)) Execute(self, text, n, false);
}

}  // namespace

extern "C" void PluginEntry() { QUAVRegisterClass(&sClass); }
