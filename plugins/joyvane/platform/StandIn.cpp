/*
 * Holds the controls a test uses to drive the simulated platform, and the helpers its Windows and
 * DirectInput sides share. Everything works on one State object: tests register devices, queue
 * failures and schedule timed actions, and the platform calls consume them and leave records to
 * read back. Time moves only when the clock is set or a platform call advances it, and scheduled
 * actions run only inside RunDueActions. There is no locking here, so calls from several threads
 * need outside ordering.
 */
#include "plugins/joyvane/platform/State_p.h"

#include <string.h>

namespace StandIn {

State& TheState() {
  static State* sState = new State;   // never destroyed: a library may call in during exit
  return *sState;
}

// Entries that don't match are passed over and stay queued. With Poll failures queued for device 1
// and then for any device, a Poll on device 0 takes the second and leaves the first.
bool TakeInjection(Method method, int device, Injection* out) {
  State& s = TheState();
  for (auto it = s.injections.begin(); it != s.injections.end(); ++it) {
    if (it->method == method && (it->device == kAnyDevice || it->device == device)) {
      *out = *it;
      s.injections.erase(it);
      return true;
    }
  }
  return false;
}

void LogCall(const char* name, int device) {
  std::string line(name);
  if (device != kAnyDevice) line += " " + std::to_string(device);
  TheState().calls.push_back(line);
}

// Due: at or before the clock, measured backwards from the clock so the 2^32 wrap is harmless.
static bool IsDue(DWORD at, DWORD clock) { return static_cast<int32_t>(clock - at) >= 0; }

// Among due actions the one given first runs first, even if its time is later: at clock 100, an
// action for 90 added before one for 80 goes ahead of it. The scan restarts after each run because
// an action may alter the timeline.
void RunDueActions() {
  State& s = TheState();
  for (;;) {
    auto first = s.timeline.end();
    for (auto it = s.timeline.begin(); it != s.timeline.end(); ++it) {
      // At clock 5, an action set for 0xFFFFFFFB is 10 ms past and due, while one for 15 gives -10
      // and waits.
      if (!IsDue(it->at, s.clock)) continue;
      if (first == s.timeline.end() || it->order < first->order) first = it;
    }
    if (first == s.timeline.end()) return;
    std::function<void()> action = std::move(first->action);
    // Erased before it runs: the action may add to the vector, which would invalidate the
    // iterator, or re-enter this function, which would run it twice.
    s.timeline.erase(first);
    action();   // may add further actions
  }
}

// An unknown handle is ignored without touching badHandles; SetEvent does that count itself.
void SignalEvent(HANDLE event) {
  auto it = TheState().events.find(event);
  if (it != TheState().events.end()) it->second.signalled = true;
}

// nextOrder and nextHandle also carry on, so a handle closed before a reset is not issued again
// after it.
void Reset() {
  State& s = TheState();
  s.devices.clear();
  s.injections.clear();
  s.clock = 0;
  s.clockStep = 1;
  s.lastTick = 0;
  s.tickCalls = 0;
  s.timeline.clear();
  s.foreground = reinterpret_cast<HWND>(0x00010010);
  s.windowProcs.clear();
  s.queue.clear();
  s.dispatched.clear();
  s.translated = 0;
  s.debugOutput.clear();
  s.calls.clear();
  s.createCalls.clear();
  s.enumDevicesCalls.clear();
  s.eventCalls.clear();
  s.waitCalls.clear();
  // Open events, live interfaces and their counts stay: their owners still hold them.
}

int AddDevice(const DeviceSpec& spec) {
  State& s = TheState();
  auto record = std::make_shared<DeviceRecord>();
  // The number is the index in the registry, so numbering restarts at 0 after Reset.
  record->number = static_cast<int>(s.devices.size());
  record->spec = spec;
  s.devices.push_back(record);
  return record->number;
}

// An unregistered number makes at() throw std::out_of_range. No event is signalled.
void SetAttached(int device, bool attached) { TheState().devices.at(device)->spec.attached = attached; }

void SetValue(int device, int object, LONG value) {
  DeviceRecord& record = *TheState().devices.at(device);
  ObjectSpec& spec = record.spec.objects.at(object);
  // Writing the same value again is no change and must not wake a waiter.
  if (spec.value == value) return;
  spec.value = value;
  for (auto& state : record.interfaces) {
    if (state->view.acquired && state->view.event) SignalEvent(state->view.event);
  }
}

// Each call queues one failure, so two calls for one method fail its next two matching calls.
void Fail(Method method, HRESULT result, int device, int after) {
  TheState().injections.push_back(Injection{method, result, device, after});
}

int PendingFailures() { return static_cast<int>(TheState().injections.size()); }
void ClearFailures() { TheState().injections.clear(); }

// Jumping the clock runs nothing by itself; actions now due wait for the next GetTickCount,
// PeekMessageA or message wait.
void SetClock(DWORD ms) { TheState().clock = ms; }
DWORD Clock() { return TheState().clock; }
void SetClockStep(DWORD ms) { TheState().clockStep = ms; }
DWORD LastTickCount() { return TheState().lastTick; }
int TickCountCalls() { return TheState().tickCalls; }

void At(DWORD ms, std::function<void()> action) {
  State& s = TheState();
  s.timeline.push_back(TimedAction{ms, s.nextOrder++, std::move(action)});
}

void ValueAt(DWORD ms, int device, int object, LONG value) {
  // Captured by copy, since the action runs after this function has returned.
  At(ms, [=] { SetValue(device, object, value); });
}

void PostAt(DWORD ms, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  At(ms, [=] { PostFromTimeline(window, message, wParam, lParam); });
}

// A made-up address, good for comparing but not for dereferencing.
HMODULE ProcessModule() { return reinterpret_cast<HMODULE>(0x00400000); }

void SetForegroundWindow(HWND window) { TheState().foreground = window; }

void SetWindowProc(HWND window, std::function<LRESULT(const MSG&)> proc) {
  TheState().windowProcs[window] = std::move(proc);
}

std::vector<MSG> Queue() {
  const State& s = TheState();
  return std::vector<MSG>(s.queue.begin(), s.queue.end());
}
std::vector<MSG> Dispatched() { return TheState().dispatched; }
int TranslatedCount() { return TheState().translated; }

std::vector<std::string> DebugOutput() { return TheState().debugOutput; }
void ClearDebugOutput() { TheState().debugOutput.clear(); }
std::vector<std::string> Calls() { return TheState().calls; }
void ClearCalls() { TheState().calls.clear(); }

Counts GetCounts() {
  const State& s = TheState();
  return Counts{s.directInputObjects, s.deviceInterfaces, static_cast<int>(s.events.size()), s.directInputCreated,
                s.badHandles};
}

// Looks up with count, as operator[] would create the event being asked about.
bool IsOpenEvent(HANDLE handle) { return TheState().events.count(handle) != 0; }

bool IsSignalled(HANDLE handle) {
  auto it = TheState().events.find(handle);
  return it != TheState().events.end() && it->second.signalled;
}

std::vector<CreateCall> CreateCalls() { return TheState().createCalls; }
std::vector<EnumDevicesCall> EnumDevicesCalls() { return TheState().enumDevicesCalls; }
std::vector<EventCall> EventCalls() { return TheState().eventCalls; }
std::vector<WaitCall> WaitCalls() { return TheState().waitCalls; }

DeviceView ViewDevice(int device) {
  const DeviceRecord& record = *TheState().devices.at(device);
  // A device that never had an interface gives an all-zero view, with created false.
  if (!record.latest) return DeviceView{};
  return record.latest->view;
}

}  // namespace StandIn
