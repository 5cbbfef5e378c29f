#include "engine/VQScriptInterface.h"

#include <string.h>

#include "engine/VQScript.h"
#include "foundation/TextEncodingUtil.h"

// --- The correspondent's base: a run without an engine behind it hears nothing.

void VqScriptCorrespondent::ScriptError(RuntimeErrorCode, unsigned long) {}
void VqScriptCorrespondent::Print(char const*, unsigned long) {}
char* VqScriptCorrespondent::Input(char const*, unsigned long, unsigned long*) { return nullptr; }
void VqScriptCorrespondent::ScriptYield() {}

// --- VQScriptInterface

VQScriptInterface::VQScriptInterface() {}

VQScriptInterface::~VQScriptInterface() {
  delete[] source;
  ForceCompile();
}

void VQScriptInterface::ScriptError(RuntimeErrorCode code, unsigned long line) { RuntimeError(code, line); }
void VQScriptInterface::Print(char const*, unsigned long) {}
char* VQScriptInterface::Input(char const*, unsigned long, unsigned long*) { return nullptr; }
// The host gets no control during a run.
void VQScriptInterface::ScriptYield() {}

void VQScriptInterface::ForceCompile() {
  // The compiled code's owner, RunReadyCode, comes with the linker; until it does there is none.
  code = nullptr;
}

void VQScriptInterface::SetSource(char const* text, unsigned long length) {
  delete[] source;
  source = nullptr;
  ForceCompile();
  source = new (std::nothrow) char[length + 2];
  if (!source) return;
  // Bytes after a NUL in the text read as NULs: the compiler sees the text up to it.
  unsigned long n = 0;
  if (text)
    while (n < length && text[n]) {
      source[n] = text[n];
      n++;
    }
  memset(source + n, 0, length - n);
  source[length] = '\n';
  source[length + 1] = 0;
}

void VQScriptInterface::SetContext(void const* newContext) {
  ForceCompile();
  context = newContext;
}

void VQScriptInterface::RegisterHostMethod(void* function, bool passSelf, char const* declaration) {
  ForceCompile();
  HostMethod m;
  m.function = function;
  m.declaration = string(declaration);
  m.passSelf = passSelf;
  methods.push_back(m);
}

void VQScriptInterface::RegisterHostProperty(void* getter, void* setter, long param, char const* declaration) {
  ForceCompile();
  HostProperty p;
  p.getter = getter;
  p.setter = setter;
  p.param = param;
  p.declaration = string(declaration);
  properties.push_back(p);
}

void VQScriptInterface::ClearHostCallbacks() {
  ForceCompile();
  methods.deleteAll();
  properties.deleteAll();
}

void VQScriptInterface::Precompile() {
  if (!source || code) return;
  compiles++;
}

void VQScriptInterface::Run() {
  running = true;
  partial = false;
  if (!code) Precompile();
  running = false;
}

bool VQScriptInterface::PartialRun(unsigned long) {
  // Refused by the owner during a run; a run's flag is never cleared from inside it.
  if (running) return false;
  running = true;
  partial = true;
  running = false;
  return false;
}

void VQScriptInterface::CompilerError(CompileErrorCode, unsigned long) {}
void VQScriptInterface::RuntimeError(RuntimeErrorCode, unsigned long) {}
void VQScriptInterface::YieldToOtherThreads() {}
unsigned long VQScriptInterface::GetStackLimit() { return 0; }
void VQScriptInterface::SetStackLimit(unsigned long) {}
void VQScriptInterface::InitStackChecker(unsigned long) {}

bool VQScriptInterface::CompilerError(CompileError error) {
  CompilerError(error.Type(), static_cast<unsigned long>(error.Location().startLine));
  return true;
}

void VQScriptInterface::EncodeHostCallbacks(ModuleDeclaration*) {}

// --- VQInterpreter: the reports become the owner's events

namespace {

enum EventIndex { kInputEvent = 0, kPrintEvent = 1, kCompilerErrorEvent = 2, kRuntimeErrorEvent = 3 };

const char kCompileErrorMessage[] = "Error found while compiling";

void* EventHandler(QUAVobjectStruct* owner, EventIndex index) {
  return QUAVGetEventInstance(reinterpret_cast<QUAVcontrolInstanceStruct*>(owner), &VqScriptEvents[index]);
}

void SetOwnerState(QUAVobjectStruct* owner, ScriptState state) {
  if (VqScriptData* data = VqScriptDataOf(owner)) data->state = state;
}

}  // namespace

const char* RuntimeErrorExceptionClass(RuntimeErrorCode code) {
  if (code == kRuntimeErrorStackOverflow || code == kRuntimeErrorStackOverflow2) return "stackOverflowException";
  if (code == kRuntimeErrorOutOfBounds) return "OutOfBoundsException";
  return "RuntimeException";
}

VQInterpreter::~VQInterpreter() {}

void VQInterpreter::Run() {
  StorePreviousFont();
  SetScriptFont();
  VQScriptInterface::Run();
  RestorePreviousFont();
}

bool VQInterpreter::PartialRun(unsigned long millisec) {
  StorePreviousFont();
  SetScriptFont();
  bool done = VQScriptInterface::PartialRun(millisec);
  RestorePreviousFont();
  return done;
}

void VQInterpreter::CompilerError(CompileErrorCode code, unsigned long line) {
  typedef void (*Handler)(QUAVobjectStruct*, long, long, QUAVstringStruct*);
  if (Handler handler = reinterpret_cast<Handler>(EventHandler(owner, kCompilerErrorEvent))) {
    QUAVstringStruct* msg = QUAVBuildString(kCompileErrorMessage, sizeof kCompileErrorMessage - 1);
    handler(owner, static_cast<long>(line), static_cast<long>(code), msg);
    QUAVUnlockString(msg);
  }
  SetOwnerState(owner, ScriptStateError);
}

void VQInterpreter::RuntimeError(RuntimeErrorCode code, unsigned long line) {
  typedef void (*Handler)(QUAVobjectStruct*, long, QUAVobjectStruct*);
  if (Handler handler = reinterpret_cast<Handler>(EventHandler(owner, kRuntimeErrorEvent))) {
    QUAVobjectStruct* e = QUAVnewInstance(RuntimeErrorExceptionClass(code));
    handler(owner, static_cast<long>(line), e);
    if (e) QUAVUnlockObject(e);
  }
  SetOwnerState(owner, ScriptStateError);
}

void VQInterpreter::Print(char const* text, unsigned long length) {
  typedef void (*Handler)(QUAVobjectStruct*, QUAVstringStruct*);
  Handler handler = reinterpret_cast<Handler>(EventHandler(owner, kPrintEvent));
  if (!handler) return;
  QUAVstringStruct* s = QUAVBuildString(text, static_cast<int>(length));
  QUAVSetStringEncoding(s, kEncodingUTF8);
  handler(owner, s);
  QUAVUnlockString(s);
  SetScriptFont();
}

char* VQInterpreter::Input(char const* prompt, unsigned long length, unsigned long* resultLength) {
  typedef QUAVstringStruct* (*Handler)(QUAVobjectStruct*, QUAVstringStruct*);
  Handler handler = reinterpret_cast<Handler>(EventHandler(owner, kInputEvent));
  if (!handler) {
    if (resultLength) *resultLength = 0;
    return nullptr;
  }
  QUAVstringStruct* p = QUAVBuildString(prompt, static_cast<int>(length));
  QUAVSetStringEncoding(p, kEncodingUTF8);
  QUAVstringStruct* r = handler(owner, p);
  QUAVstringStruct* c = QUAVConvertString(r, kEncodingUTF8);
  QUAVUnlockString(r);
  unsigned long n = static_cast<unsigned long>(QUAVstringStruct::Length(c));
  if (resultLength) *resultLength = n;
  char* answer = nullptr;
  if (n) {
    answer = new (std::nothrow) char[n];
    if (answer)
      memcpy(answer, QUAVstringStruct::CString(c), n);
    else if (resultLength)
      *resultLength = 0;
  }
  QUAVUnlockString(p);
  QUAVUnlockString(c);
  SetScriptFont();
  return answer;
}

void VQInterpreter::YieldToOtherThreads() { QUAVYieldToVQ(); }
unsigned long VQInterpreter::GetStackLimit() { return QUAVGetStackLimit(); }
void VQInterpreter::SetStackLimit(unsigned long limit) { QUAVSetStackLimit(limit); }
void VQInterpreter::InitStackChecker(unsigned long base) { QUAVInitStackChecker(base); }
