// libFuzzer target: each input is compiled, linked against the engine's runtime table and run by a
// correspondent of the harness's own. Any text must end in compile errors, a finished run or a
// script exception reported as a run-time error; never a crash, a sanitizer report or a leak. A
// leak here is also an object or string a run leaves alive, counted after the engine's first-use
// tables exist (a compile of the same text first), which LeakSanitizer cannot see while reachable.
// #pragma lines are cut first: they can turn off the yields, nil, bounds and stack checks that keep
// a run bounded and safe, which is the script's own explicit opt-out.
#include <ctype.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "engine/VQScriptInterface.h"
#include "engine/VQScriptIntrinsics.h"
#include "host/Host.h"
#include "runtime/RuntimeExceptionFoundation.h"
#include "runtime/RuntimeObjectFoundation.h"
#include "tests/engine/EngineFixture.h"

namespace {

// Loops yield at every pass: past this many passes in one run each further yield raises, so an
// endless loop winds out through its handlers (each handler's own loop raises again).
constexpr int kYieldBudget = 20000;

class BoundedRun : public VQScriptInterface {
 public:
  void ScriptYield() override {
    if (++passes > kYieldBudget) RaiseExceptionClass(RuntimeExceptionLookup());
  }
  int passes = 0;
};

std::string WithoutPragmas(const uint8_t* data, size_t size) {
  std::string text;
  text.reserve(size);
  size_t start = 0;
  while (start < size) {
    size_t end = start;
    while (end < size && data[end] != '\n' && data[end] != '\r') ++end;
    size_t first = start;
    while (first < end && (data[first] == ' ' || data[first] == '\t')) ++first;
    const bool pragma = end - first >= 7 && strncasecmp(reinterpret_cast<const char*>(data + first), "#pragma", 7) == 0;
    if (!pragma) text.append(reinterpret_cast<const char*>(data + start), end - start);
    if (end < size) text.push_back(static_cast<char>(data[end]));
    start = end + 1;
  }
  return text;
}

struct LiveCounts {
  long objects, hostObjects, strings;
  bool operator!=(LiveCounts const& o) const {
    return objects != o.objects || hostObjects != o.hostObjects || strings != o.strings;
  }
};

LiveCounts CountLive() { return {CountAllocatedObjects(), vqhost::LiveObjectCount(), stringStorage::LiveCount()}; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  enginetest::StartEngine();
  std::string text = WithoutPragmas(data, size);
  BoundedRun* warm = new BoundedRun;
  warm->SetSource(text.c_str(), text.size());
  warm->Precompile();
  delete warm;
  LiveCounts before = CountLive();
  BoundedRun* run = new BoundedRun;
  run->SetSource(text.c_str(), text.size());
  run->Run();
  delete run;
  LiveCounts after = CountLive();
  if (after != before) {
    fprintf(stderr, "the run left %ld objects, %ld host objects and %ld string storages alive\n",
            after.objects - before.objects, after.hostObjects - before.hostObjects,
            after.strings - before.strings);
    __builtin_trap();
  }
  return 0;
}
