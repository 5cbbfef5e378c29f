// The interpreter between a VqScript object and the compiler: it owns the program text, the host
// callbacks scripts may call and the runnable code; it is the compile's delegate and the run's
// correspondent. VQInterpreter turns the reports into its owner's host events and State.
#ifndef VQ_ENGINE_VQSCRIPTINTERFACE_H
#define VQ_ENGINE_VQSCRIPTINTERFACE_H

#include "compiler/model/CompilerDelegate.h"
#include "foundation/SimpleVector.h"
#include "foundation/string.h"
#include "sdk/SDKRecords.h"

class ModuleDeclaration;
class RunReadyCode;

typedef int32_t RuntimeErrorCode;
constexpr RuntimeErrorCode kRuntimeErrorUncaught = 2;         // an exception no handler caught
constexpr RuntimeErrorCode kRuntimeErrorStackOverflow = 6;
constexpr RuntimeErrorCode kRuntimeErrorStackOverflow2 = 7;
constexpr RuntimeErrorCode kRuntimeErrorOutOfBounds = 9;
constexpr RuntimeErrorCode kRuntimeErrorNoExceptionClass = 10;  // a built-in class or a run's start cannot be made

// Every effect of a running script on the host passes through the run's correspondent.
class VqScriptCorrespondent {
 public:
  virtual void ScriptError(RuntimeErrorCode code, unsigned long line);
  virtual void Print(char const* text, unsigned long length);
  // The answer from array new (not NUL-terminated), freed by the caller; nil for no answer.
  virtual char* Input(char const* prompt, unsigned long length, unsigned long* resultLength);
  virtual void ScriptYield();

 protected:
  ~VqScriptCorrespondent() {}
};

// True when the correspondent's ScriptYield is known to do nothing (nil has none): a run then
// skips the call at the end of every loop pass. Only the classes whose yield is one of the empty
// ones of this unit qualify, and only as the object's own class: a subclass may yield for real.
bool YieldIsSilent(VqScriptCorrespondent const* correspondent);

struct HostMethod {
  void* function = nullptr;
  string declaration;
  bool passSelf = false;
};

struct HostProperty {
  void* getter = nullptr;
  void* setter = nullptr;
  long param = 0;
  string declaration;
};

class VQScriptInterface : public VqScriptCorrespondent, public CompilerDelegate {
 public:
  VQScriptInterface();
  VQScriptInterface(VQScriptInterface const&) = delete;
  VQScriptInterface& operator=(VQScriptInterface const&) = delete;

  void ScriptError(RuntimeErrorCode code, unsigned long line) override;
  void Print(char const* text, unsigned long length) override;
  char* Input(char const* prompt, unsigned long length, unsigned long* resultLength) override;
  void ScriptYield() override;
  virtual ~VQScriptInterface();

  virtual void SetSource(char const* text, unsigned long length);
  virtual void SetContext(void const* context);
  virtual void RegisterHostMethod(void* function, bool passSelf, char const* declaration);
  virtual void RegisterHostProperty(void* getter, void* setter, long param, char const* declaration);
  virtual void ClearHostCallbacks();
  virtual void Precompile();
  virtual void Run();
  virtual bool PartialRun(unsigned long millisec);
  virtual void CompilerError(CompileErrorCode code, unsigned long line);
  virtual void RuntimeError(RuntimeErrorCode code, unsigned long line);
  virtual void YieldToOtherThreads();
  virtual unsigned long GetStackLimit();
  virtual void SetStackLimit(unsigned long limit);
  virtual void InitStackChecker(unsigned long base);
  bool CompilerError(CompileError error) override;

  // True from the start to the end of Run, and while Precompile compiles: the owner then refuses
  // every change (a CompilerError handler's Run would start a second compile inside this one).
  bool IsRunning() const { return running || compiling; }
  bool HasCompiledCode() const { return code != nullptr; }
  char const* SourceText() const { return source; }
  const SimpleVector<HostMethod>& HostMethods() const { return methods; }
  const SimpleVector<HostProperty>& HostProperties() const { return properties; }
  int CompileCount() const { return compiles; }

  // Adds one declaration per usable host callback to the prefix module. False when the heap
  // refused a request on the way (a declaration may be missing).
  bool EncodeHostCallbacks(ModuleDeclaration* module);

 protected:
  void ForceCompile();
  void Compile();  // the compile and the link, into code

  char* source = nullptr;
  bool running = false;
  bool partial = false;
  bool compiling = false;
  RunReadyCode* code = nullptr;  // run with this object as its correspondent, never another
  void const* context = nullptr;
  SimpleVector<HostMethod> methods;
  SimpleVector<HostProperty> properties;
  bool callbacksRefused = false;  // a registration the heap refused: compiles fail with error 93
  int compiles = 0;
};

class VQInterpreter : public VQScriptInterface {
 public:
  explicit VQInterpreter(QUAVobjectStruct* owner) : owner(owner) {}
  ~VQInterpreter() override;

  void Print(char const* text, unsigned long length) override;
  char* Input(char const* prompt, unsigned long length, unsigned long* resultLength) override;
  void Run() override;
  bool PartialRun(unsigned long millisec) override;
  void CompilerError(CompileErrorCode code, unsigned long line) override;
  void RuntimeError(RuntimeErrorCode code, unsigned long line) override;
  void YieldToOtherThreads() override;
  unsigned long GetStackLimit() override;
  void SetStackLimit(unsigned long limit) override;
  void InitStackChecker(unsigned long base) override;
  using VQScriptInterface::CompilerError;

  // The host offers no script font: these do nothing.
  void SetScriptFont() {}
  void StorePreviousFont() {}
  void RestorePreviousFont() {}

 private:
  QUAVobjectStruct* owner;  // not locked: the owner holds the interpreter
};

// The host's class name of the exception object a RuntimeError event carries for a code.
const char* RuntimeErrorExceptionClass(RuntimeErrorCode code);

#endif
