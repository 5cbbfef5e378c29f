#include "engine/VQScriptInterface.h"

#include <string.h>

#include <type_traits>
#include <typeinfo>

#include "codegen/compiler.h"
#include "codegen/minilinker.h"
#include "compiler/frontend/Miner.h"
#include "compiler/model/Intrinsics.h"
#include "compiler/model/DeclarationTable.h"
#include "compiler/model/SrcContext.h"
#include "engine/VQScript.h"
#include "engine/VQScriptIntrinsics.h"
#include "foundation/TextEncodingUtil.h"

// --- The correspondent's base: a run without an engine behind it hears nothing.

void VqScriptCorrespondent::ScriptError(RuntimeErrorCode, unsigned long) {}
void VqScriptCorrespondent::Print(char const*, unsigned long) {}
char* VqScriptCorrespondent::Input(char const*, unsigned long, unsigned long*) { return nullptr; }
void VqScriptCorrespondent::ScriptYield() {}

// The classes below inherit or declare an empty ScriptYield. An override in VQInterpreter changes
// the type of its member pointer and stops the build here, before the list below goes stale.
static_assert(std::is_same<decltype(&VQInterpreter::ScriptYield), void (VQScriptInterface::*)()>::value,
              "VQInterpreter yields for real: take it off the silent classes");

// The type records are compared by address (type_info's own comparison would leave the plug-in
// as an exported symbol): these classes' records are the engine's own, and a second copy of one
// could only make a silent class look like one that yields, which costs time, not behaviour.
bool YieldIsSilent(VqScriptCorrespondent const* correspondent) {
  if (!correspondent) return true;
  std::type_info const* type = &typeid(*correspondent);
  return type == &typeid(VqScriptCorrespondent) || type == &typeid(VQScriptInterface) ||
         type == &typeid(VQInterpreter);
}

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
  delete code;
  code = nullptr;
}

void VQScriptInterface::SetSource(char const* text, unsigned long length) {
  delete[] source;
  source = nullptr;
  ForceCompile();
  source = NewNotedArray<char>(length + 2);
  if (!source) return;
  // Bytes after a NUL in the text read as NULs: the compiler sees the text up to it.
  const unsigned long n = text ? strnlen(text, length) : 0;
  if (n) memcpy(source, text, n);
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
  m.passSelf = passSelf;
  // A callback the heap refused would leave the script short of a declaration: its compile fails.
  if (!TextFrom(declaration, m.declaration) || !methods.push_back(m)) callbacksRefused = true;
}

void VQScriptInterface::RegisterHostProperty(void* getter, void* setter, long param, char const* declaration) {
  ForceCompile();
  HostProperty p;
  p.getter = getter;
  p.setter = setter;
  p.param = param;
  if (!TextFrom(declaration, p.declaration) || !properties.push_back(p)) callbacksRefused = true;
}

void VQScriptInterface::ClearHostCallbacks() {
  ForceCompile();
  methods.deleteAll();
  properties.deleteAll();
  callbacksRefused = false;
}

void VQScriptInterface::Precompile() {
  if (!source || code || compiling) return;
  compiles++;
  compiling = true;
  Compile();
  compiling = false;
}

void VQScriptInterface::Compile() {
  // The prefix's declarations are parsed too: the thread's stack is checked before them.
  if (!CompileStackSuffices()) {
    CompilerError(CompileError(kErrCodeBufferFull, SourceLocation(0)));
    return;
  }
  Compiler compiler;
  compiler.target = kTargetIA32;
  // Without the whole list every intrinsic would be bound to the unbound raiser.
  if (callbacksRefused || !compiler.linkNames.CopyFrom(IntrinsicFunctionNames())) {
    CompilerError(CompileError(kErrCodeBufferFull, SourceLocation(0)));
    return;
  }
  // The prefix is made in a context of its own, so that a request the heap refuses on the way is
  // known: the script would compile against fewer declarations than it sees.
  ModuleDeclaration* prefix = nullptr;
  bool complete = false;
  if (SrcContext* making = NewNoted<SrcContext>()) {
    InitParserGlobals(making);
    prefix = MakeVqScriptRuntimeDeclarations();
    complete = prefix && !making->outOfMemory && EncodeHostCallbacks(prefix) && !making->outOfMemory;
    delete making;  // unbinds gContext
  }
  if (!complete) {
    delete prefix;
    CompilerError(CompileError(kErrCodeBufferFull, SourceLocation(0)));
    return;
  }
  compiler.SetPrefix(prefix);  // the compile takes it over
  compiler.SetDelegate(static_cast<CompilerDelegate*>(this));
  Ref<CodeModule> module = compiler.Compile(source);
  if (!module) return;
  // Made for this link only: the linked code keeps the addresses, not the table. The code runs
  // with this object as its correspondent and no other (Run), so a yield known to do nothing is
  // not called at all: the loops' yields cost a call and a return.
  RuntimeFunctionTable* table = MakeVqScriptRuntimeFunctionTable(YieldIsSilent(this));
  if (table) code = MiniLink(module, table);
  delete table;
  if (code) return;
  // The link gives no code only when the heap refused it something: a failed compile the host
  // hears of, at the program's last line (the link comes after the whole text).
  const int lines = ProgramLineCount(source);
  CompilerError(CompileError(kErrCodeBufferFull, SourceLocation(LineWithinProgram(lines, lines))));
}

void VQScriptInterface::Run() {
  running = true;
  partial = false;
  if (!code) Precompile();
  if (code) {
    SetRunBracket(VqScriptRunBracket());
    // Without its exception records and their reserve a run could not raise, and without the
    // copy of its data area it would leave the next run its globals: either way it does not
    // start, and the host hears so once.
    bool started = PrepareVqScriptRun(this);
    if (started && !code->Run(this)) {  // the code's only correspondent: Compile binds the yield for it
      CancelVqScriptRun();
      started = false;
    }
    if (!started) ScriptError(kRuntimeErrorNoExceptionClass, 0);
  }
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

// --- Host callbacks as declarations of the prefix module

namespace {

// The script cannot pass or receive these: an object type of the host's is not a script object,
// and a pointer has no script value.
bool Unpassable(IRDataType const& type) {
  return type.GetMainType() == ObjectType || type.GetMainType() == PointerType;
}

// Nil and the host's accessor marker are no addresses to call.
bool Callable(void* address) { return address && address != QUAV_HOST_ACCESSOR; }

int32_t AddressWord(void const* address) {
  return static_cast<int32_t>(reinterpret_cast<uintptr_t>(address));
}

// Never matched against an argument: the call always passes its default.
ParameterDeclaration* HiddenParameter(const char* name, int32_t value) {
  ParameterDeclaration* p = ParameterDeclaration::New();
  if (!p) return nullptr;
  p->SetName(string(name));
  p->SetType(IRDataType(IntegerType));
  p->SetMode(ParameterDeclaration::FixedDefaultParameter);
  p->SetDefaultValue(IRValue::SInt32(value));
  return p;
}

void Discard(LockableDeclarationItem* d) {
  d->Lock();
  d->Unlock();
}

FunctionDeclaration* AccessorDeclaration(PropertyDeclaration* p, void* address, ParameterDeclaration* self,
                                         ParameterDeclaration* param) {
  FunctionDeclaration* f = FunctionDeclaration::New();
  if (!f) return nullptr;
  f->SetName(p->GetName());
  f->SetBaseName(p->GetName());
  f->SetScope(ScopedDeclaration::PublicScope);
  f->SetDispatchMethod(FunctionDeclaration::HardCodedAddressDispatch);
  f->SetDispatchID(AddressWord(address));
  f->AddParameter(self);
  f->AddParameter(param);
  return f;
}

}  // namespace

bool VQScriptInterface::EncodeHostCallbacks(ModuleDeclaration* module) {
  if (!module) return true;
  // The front end parses declaration texts in a compile context; a compile in progress keeps its own.
  SrcContext* previous = gContext;
  SrcContext* temporary = NewNoted<SrcContext>();
  if (!temporary) return false;
  InitParserGlobals(temporary);
  int32_t self = AddressWord(context);

  for (unsigned long i = 0; i < methods.size(); i++) {
    const HostMethod& m = methods[i];
    if (!Callable(m.function)) continue;  // a call would jump to 0 or -1
    FunctionDeclaration* d = ExtractMethodDeclaration(m.declaration, nullptr);
    if (!d) continue;
    bool usable = !Unpassable(d->GetType());
    for (unsigned p = 0; usable && p < d->CountParameters(); p++)
      usable = !Unpassable(d->GetParameter(p)->GetType());
    if (!usable) {
      Discard(d);
      continue;
    }
    d->SetDispatchMethod(FunctionDeclaration::HardCodedAddressDispatch);
    d->SetDispatchID(AddressWord(m.function));
    if (m.passSelf) {
      if (d->CountParameters() > 0) {
        ParameterDeclaration* first = d->GetParameter(0);
        first->SetName(string("self"));
        first->SetType(IRDataType(IntegerType));
        first->SetMode(ParameterDeclaration::FixedDefaultParameter);
        first->SetDefaultValue(IRValue::SInt32(self));
        first->modifier = NoModifier;
      } else if (ParameterDeclaration* hidden = HiddenParameter("self", self)) {
        // The host method still takes the object first, declared or not.
        d->InsertParameter(0, hidden);
      }
    }
    module->AddMethod(d);
  }

  for (unsigned long i = 0; i < properties.size(); i++) {
    const HostProperty& h = properties[i];
    PropertyDeclaration* p = ExtractPropertyDeclaration(h.declaration);
    if (!p) continue;
    p->Lock();
    ParameterDeclaration* selfParam = HiddenParameter("self", self);
    ParameterDeclaration* param = HiddenParameter("param", static_cast<int32_t>(h.param));
    if (!Unpassable(p->GetType()) && selfParam && param) {
      selfParam->Lock();
      param->Lock();
      if (Callable(h.getter))
        if (FunctionDeclaration* g = AccessorDeclaration(p, h.getter, selfParam, param)) {
          g->SetType(p->GetType());
          module->AddMethod(g);
        }
      if (Callable(h.setter))
        if (FunctionDeclaration* s = AccessorDeclaration(p, h.setter, selfParam, param)) {
          if (ParameterDeclaration* value = ParameterDeclaration::New()) {
            value->SetName(string("value"));
            value->SetType(p->GetType());
            value->modifier = AssignsModifier;
            s->AddParameter(value);
            module->AddMethod(s);
          } else {
            Discard(s);
          }
        }
      selfParam->Unlock();
      param->Unlock();
    } else {
      if (selfParam) Discard(selfParam);
      if (param) Discard(param);
    }
    p->Unlock();
  }

  const bool complete = !temporary->outOfMemory;
  delete temporary;
  if (previous) gContext = previous;
  return complete;
}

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
  if (!s && length > 0) {
    // The event would hand the host "" for the script's line.
    RaiseOutOfMemoryException();
    return;
  }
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
  // An answer that could not be copied is not the empty answer.
  bool lost = !c && QUAVstringStruct::Length(r) > 0;
  QUAVUnlockString(r);
  unsigned long n = static_cast<unsigned long>(QUAVstringStruct::Length(c));
  if (resultLength) *resultLength = n;
  char* answer = nullptr;
  if (n) {
    answer = NewNotedArray<char>(n);
    if (answer) {
      memcpy(answer, QUAVstringStruct::CString(c), n);
    } else {
      lost = true;
      if (resultLength) *resultLength = 0;
    }
  }
  QUAVUnlockString(p);
  QUAVUnlockString(c);
  SetScriptFont();
  if (lost) RaiseOutOfMemoryException();  // the last act: the caller returns into the handler
  return answer;
}

void VQInterpreter::YieldToOtherThreads() { QUAVYieldToVQ(); }
unsigned long VQInterpreter::GetStackLimit() { return QUAVGetStackLimit(); }
void VQInterpreter::SetStackLimit(unsigned long limit) { QUAVSetStackLimit(limit); }
void VQInterpreter::InitStackChecker(unsigned long base) { QUAVInitStackChecker(base); }
