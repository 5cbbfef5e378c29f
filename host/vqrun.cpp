// vqrun: runs one script file through ScriptEngine on our host.
//   vqrun FILE    the script in FILE
//   vqrun -       the script from standard input
// Print writes its text and a line feed to standard output; Input answers one line of standard
// input. Compile errors go to standard error as "FILE:LINE: error NUMBER", an uncaught exception
// as "FILE: runtime error: CLASS". Exit status: 0 success, 1 compile errors, 2 a run-time error,
// 64 bad arguments, 65 a script holding a NUL byte, 66 an unreadable script, 70 an engine that
// does not load, 71 memory refused before the script could start ("vqrun: out of memory"), 74 output that could not be written ("vqrun: output lost": a closed pipe, a full
// disk; the first lost line ends the process).
// VQRUN_ENGINE names another ScriptEngine library than the one built beside vqrun.
// VQRUN_CHECK_LEAKS=1 also counts the live objects and string storages of the host and the engine,
// and the engine's arrays, before the VqScript object is made and after it is gone; a difference
// is reported on standard error ("vqrun: the run left ...") with exit status 3.
#include <errno.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "host/Host.h"

#ifndef VQ_DEFAULT_ENGINE
#define VQ_DEFAULT_ENGINE "ScriptEngine.so"
#endif

namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitCompileError = 1;
constexpr int kExitRuntimeError = 2;
constexpr int kExitLeak = 3;
constexpr int kExitUsage = 64;     // the sysexits values: wrong arguments,
constexpr int kExitDataError = 65; // a script the engine would read only in part,
constexpr int kExitNoInput = 66;   // a script that cannot be read,
constexpr int kExitSoftware = 70;  // an engine that cannot run it,
constexpr int kExitOSError = 71;   // memory refused on the way to the run,
constexpr int kExitIOError = 74;   // output that did not arrive

const char* sScriptName = "";
bool sCompileFailed = false;
bool sRunFailed = false;
bool sOutputLost = false;  // a script whose lines went nowhere has not succeeded

// Lines that cannot be written end the process at once, as the pipe's signal would have (a script
// printing for ever into a closed pipe would hold it for ever), but with the message and status a
// caller can read. _exit: the engine is in the middle of a run, and no library's exit code may run
// over it.
[[noreturn]] void OutputLost() {
  fprintf(stderr, "vqrun: output lost\n");
  _exit(kExitIOError);
}

// The host, the engine's start or its class registration were refused memory: whatever failed
// then failed for that, and the script never ran. The C library's stream writes to stderr need
// no memory of their own (it is unbuffered).
int OutOfMemory() {
  fprintf(stderr, "vqrun: out of memory\n");
  return kExitOSError;
}

// Reads all of a stream; false with errno set on a read error.
bool ReadAll(FILE* in, string* text) {
  char* data = nullptr;
  size_t size = 0, capacity = 0;
  for (;;) {
    if (size == capacity) {
      size_t grown = capacity ? capacity * 2 : 4096;
      char* bigger = static_cast<char*>(realloc(data, grown));
      if (!bigger) {
        free(data);
        errno = ENOMEM;
        return false;
      }
      data = bigger;
      capacity = grown;
    }
    size_t n = fread(data + size, 1, capacity - size, in);
    size += n;
    if (n == 0) break;
  }
  bool ok = !ferror(in);
  if (ok) {
    text->ConstructFromBuffer(data, static_cast<int>(size));
    text->SetEncoding(kEncodingUTF8);
    // A text the heap refused is no empty script.
    if (size > 0 && text->Length() == 0) {
      ok = false;
      errno = ENOMEM;
    }
  }
  free(data);
  return ok;
}

// --- The VqScript object's events

void OnPrint(QUAVobjectStruct*, QUAVstringStruct* message) {
  string text = ConvertEncoding(string(reinterpret_cast<stringStorage*>(message)), kEncodingUTF8);
  size_t n = static_cast<size_t>(text.Length());
  if (fwrite(text.CString(), 1, n, stdout) != n || fputc('\n', stdout) == EOF) OutputLost();
}

// One line without its line feed; "" at the end of input. The answer carries one reference.
QUAVstringStruct* OnInput(QUAVobjectStruct*, QUAVstringStruct*) {
  if (fflush(stdout) != 0) OutputLost();  // a prompt printed before comes first
  char* line = nullptr;
  size_t capacity = 0;
  ssize_t n = getline(&line, &capacity, stdin);
  stringStorage* answer = nullptr;
  if (n > 0) {
    if (line[n - 1] == '\n') n--;
    string s;
    s.ConstructFromBuffer(line, static_cast<int>(n));
    s.SetEncoding(kEncodingUTF8);
    answer = s.ExtractStringStorage();
  }
  free(line);
  return reinterpret_cast<QUAVstringStruct*>(answer);
}

// The engine counts lines from 0; people count them from 1.
void OnCompilerError(QUAVobjectStruct*, long line, long number, QUAVstringStruct*) {
  fflush(stdout);
  fprintf(stderr, "%s:%ld: error %ld\n", sScriptName, line + 1, number);
  sCompileFailed = true;
}

void OnRuntimeError(QUAVobjectStruct*, long, QUAVobjectStruct* exception) {
  const vqhost::HostClass* cls = exception ? vqhost::ClassOf(exception) : nullptr;
  fflush(stdout);
  fprintf(stderr, "%s: runtime error: %s\n", sScriptName,
          cls ? cls->name.CString() : "RuntimeException");
  sRunFailed = true;
}

// What is alive on both sides of the plug-in boundary. An engine without the counters adds nothing.
struct LiveCounts {
  long objects;
  long strings;
  long arrays;
};

LiveCounts CountLive() {
  typedef int32_t (*Counter)();
  auto engineObjects = reinterpret_cast<Counter>(vqhost::FindPluginSymbol("CountAllocatedObjects"));
  auto engineStrings = reinterpret_cast<Counter>(vqhost::FindPluginSymbol("CountLiveStringStorages"));
  auto engineArrays = reinterpret_cast<Counter>(vqhost::FindPluginSymbol("CountLiveArrays"));
  LiveCounts counts;
  counts.objects = vqhost::LiveObjectCount() + (engineObjects ? engineObjects() : 0);
  counts.strings = stringStorage::LiveCount() + (engineStrings ? engineStrings() : 0);
  counts.arrays = engineArrays ? engineArrays() : 0;
  return counts;
}

typedef void (*ScriptMethod)(QUAVobjectStruct*);

ScriptMethod FindScriptMethod(QUAVobjectStruct* script, const char* name) {
  return script ? reinterpret_cast<ScriptMethod>(vqhost::FindMethod(script, name)) : nullptr;
}

// The engine makes some tables once, on first use; compiling the script once first makes them
// before the counts are taken, so only what the script's own compile and run leave is counted.
void WarmUp(const string& source) {
  QUAVobjectStruct* script = vqhost::NewInstance("VqScript");
  ScriptMethod precompile = FindScriptMethod(script, "Precompile");
  if (precompile && vqhost::SetString(script, "Source", source)) precompile(script);
  if (script) vqhost::UnlockObject(script);
}

int Usage() {
  fprintf(stderr, "usage: vqrun FILE\n       vqrun -    (the script from standard input)\n");
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '\0' || (argv[1][0] == '-' && argv[1][1] != '\0')) return Usage();
  sScriptName = argv[1];
  // A reader that goes away is a write error (EPIPE) here, not a signal that ends the process
  // without a word.
  signal(SIGPIPE, SIG_IGN);
  bool fromStdin = strcmp(sScriptName, "-") == 0;

  string source;
  FILE* in = fromStdin ? stdin : fopen(sScriptName, "rb");
  if (!in || !ReadAll(in, &source)) {
    fprintf(stderr, "vqrun: cannot read %s: %s\n", fromStdin ? "standard input" : sScriptName,
            strerror(errno));
    return kExitNoInput;
  }
  if (!fromStdin) fclose(in);
  // The engine's text ends at the first NUL: the rest would be dropped without a word.
  if (const void* nul = memchr(source.CString(), 0, static_cast<size_t>(source.Length()))) {
    fprintf(stderr, "vqrun: %s: NUL byte at offset %ld\n", sScriptName,
            static_cast<long>(static_cast<const char*>(nul) - source.CString()));
    return kExitDataError;
  }

  const char* enginePath = getenv("VQRUN_ENGINE");
  if (!enginePath || !*enginePath) enginePath = VQ_DEFAULT_ENGINE;
  string error;
  if (!vqhost::LoadPlugin(enginePath, &error)) {
    if (vqhost::MemoryRefused()) return OutOfMemory();
    fprintf(stderr, "vqrun: %s\n", error.CString());
    return kExitSoftware;
  }
  // A class or member of the engine's, or a table of the host's, that could not be kept.
  if (vqhost::MemoryRefused()) return OutOfMemory();
  const char* checkLeaks = getenv("VQRUN_CHECK_LEAKS");
  bool countLive = checkLeaks && strcmp(checkLeaks, "1") == 0;
  if (countLive) WarmUp(source);
  LiveCounts before = countLive ? CountLive() : LiveCounts{0, 0, 0};

  QUAVobjectStruct* script = vqhost::NewInstance("VqScript");
  ScriptMethod run = FindScriptMethod(script, "Run");
  // A handler that is not attached would drop the script's lines without a word.
  bool attached = run &&
      vqhost::SetEventHandler(script, "Print", reinterpret_cast<void*>(&OnPrint)) &&
      vqhost::SetEventHandler(script, "Input", reinterpret_cast<void*>(&OnInput)) &&
      vqhost::SetEventHandler(script, "CompilerError", reinterpret_cast<void*>(&OnCompilerError)) &&
      vqhost::SetEventHandler(script, "RuntimeError", reinterpret_cast<void*>(&OnRuntimeError));
  bool given = attached && vqhost::SetString(script, "Source", source);
  if (!given || vqhost::MemoryRefused()) {
    // The engine's constructor and its text's setter raise only when they are refused memory; the
    // host notes its own refusals.
    QUAVobjectStruct* pending = vqhost::TakePendingException();
    bool refused = vqhost::MemoryRefused() || pending;
    vqhost::UnlockObject(pending);
    if (script) vqhost::UnlockObject(script);
    if (refused) return OutOfMemory();
    fprintf(stderr, "vqrun: %s has no VqScript class to run scripts with\n", enginePath);
    return kExitSoftware;
  }

  run(script);
  int status = sCompileFailed ? kExitCompileError : sRunFailed ? kExitRuntimeError : kExitSuccess;
  if (QUAVobjectStruct* pending = vqhost::TakePendingException()) {
    const vqhost::HostClass* cls = vqhost::ClassOf(pending);
    fprintf(stderr, "vqrun: the engine raised %s\n", cls ? cls->name.CString() : "an exception");
    vqhost::UnlockObject(pending);
    if (status == kExitSuccess) status = kExitSoftware;
  }
  if (fflush(stdout) != 0 || ferror(stdout)) sOutputLost = true;
  vqhost::UnlockObject(script);
  if (countLive) {
    LiveCounts after = CountLive();
    if (after.objects != before.objects || after.strings != before.strings || after.arrays != before.arrays) {
      fprintf(stderr, "vqrun: the run left %ld objects, %ld string storages and %ld arrays alive\n",
              after.objects - before.objects, after.strings - before.strings, after.arrays - before.arrays);
      if (status == kExitSuccess) status = kExitLeak;
    }
  }
  if (sOutputLost) {
    fprintf(stderr, "vqrun: output lost\n");
    status = kExitIOError;
  }
  return status;
}
