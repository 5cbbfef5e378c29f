#include "foundation/Universal/CustomProfiling.h"

#include <time.h>

#include "sdk/HostExports.h"

ProfileSample g_history[kProfileHistorySize];
int32_t gQtyRuns = 0;
float g_TimeLastTick = -1.0f;
struct timeb g_StartTimeb;

namespace {

// The alert's first argument: the kind the host files a plug-in's run-time fault under.
constexpr int kRuntimeErrorAlertKind = 131;
constexpr short kErrHistoryFull = 4;

// The identifier's entry, or the first unused one (whose used flag is not 1); null when every
// entry holds another identifier.
ProfileSample* FindEntry(unsigned int id) {
  for (ProfileSample& entry : g_history) {
    if (entry.used != 1 || entry.id == id) return &entry;
  }
  return nullptr;
}

}  // namespace

void ProfileInit(bool) {}
void ProfileBegin(const char*) {}
void ProfileEnd(const char*) {}
string ProfileDumpOutputToBuffer() { return string(); }

float GetElapsedTime() { return g_TimeLastTick; }

float GetExactTime() {
  // The time record ftime would give; ftime itself is withdrawn from the C library.
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct timeb now = {};
  now.time = ts.tv_sec;
  now.millitm = static_cast<unsigned short>(ts.tv_nsec / 1000000);
  double seconds = double(now.time - g_StartTimeb.time) + now.millitm / 1000.0 -
                   g_StartTimeb.millitm / 1000.0;
  return float(seconds);
}

void StoreProfileInHistory(unsigned int id, float sample) {
  ProfileSample* entry = FindEntry(id);
  if (!entry) {
    DisplayRuntimeError(kErrHistoryFull, "../../../../Universal/CustomProfiling", 144,
                        "!\"Exceeded Max Available Profile Samples!\"", nullptr);
    return;
  }
  if (entry->used != 1) {
    entry->used = 1;
    entry->id = id;
    entry->average = entry->minimum = entry->maximum = sample;
    return;
  }
  entry->average = (float(gQtyRuns) * entry->average + sample) / float(gQtyRuns + 1);
  // Written so that a NaN on either side changes neither bound.
  if (entry->minimum > sample) entry->minimum = sample;
  if (sample > entry->maximum) entry->maximum = sample;
}

void GetProfileFromHistory(unsigned int id, float* average, float* minimum, float* maximum) {
  ProfileSample* entry = FindEntry(id);
  if (entry && entry->used == 1) {
    *average = entry->average;
    *minimum = entry->minimum;
    *maximum = entry->maximum;
  } else {
    *average = *minimum = *maximum = 0.0f;
  }
}

void DisplayRuntimeError(short code, const char* file, int line, const char* expression,
                         const char* message) {
  DisplayRuntimeErrorAlert(kRuntimeErrorAlertKind, code, file, line, expression, message);
}
