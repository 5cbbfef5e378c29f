#ifndef FOUNDATION_UNIVERSAL_CUSTOMPROFILING_H
#define FOUNDATION_UNIVERSAL_CUSTOMPROFILING_H

// A profiling history: per identifier the average, minimum and maximum of the samples stored for
// it, and a wall-clock timer. Nothing in the engine calls it; it is offered to whoever times code.
// Single-threaded: the globals are unguarded.

#include <stdint.h>
#include <sys/timeb.h>

#include "foundation/string.h"

// Identifiers the history can hold; a further one is reported through the host's alert.
constexpr int kProfileHistorySize = 100;

struct ProfileSample {
  unsigned char used;  // 1 when the entry holds an identifier
  uint32_t id;
  float average;
  float minimum;
  float maximum;
};

// The four globals leave ScriptEngine by their plain names, the only data it exports; the rest of
// the foundation stays hidden inside it.
#define VQ_PROFILING_EXPORT __attribute__((visibility("default")))

// Filled from the front and never emptied, so the first unused entry ends every search.
extern VQ_PROFILING_EXPORT ProfileSample g_history[kProfileHistorySize];
// The number of earlier samples each average weighs against a new one; nothing changes it.
extern VQ_PROFILING_EXPORT int32_t gQtyRuns;
extern VQ_PROFILING_EXPORT float g_TimeLastTick;        // -1 at load; what GetElapsedTime answers
extern VQ_PROFILING_EXPORT struct timeb g_StartTimeb;   // zero at load: GetExactTime counts from the epoch

void ProfileInit(bool enable);
void ProfileBegin(const char* name);
void ProfileEnd(const char* name);
string ProfileDumpOutputToBuffer();

float GetElapsedTime();
// Seconds since g_StartTimeb.
float GetExactTime();

void StoreProfileInHistory(unsigned int id, float sample);
// Three zeros for an identifier never stored.
void GetProfileFromHistory(unsigned int id, float* average, float* minimum, float* maximum);

// Hands the fault to the host executable's DisplayRuntimeErrorAlert.
void DisplayRuntimeError(short code, const char* file, int line, const char* expression,
                         const char* message);

#endif
