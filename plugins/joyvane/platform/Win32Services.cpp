#include "plugins/joyvane/platform/Win32Services.h"

#include "plugins/joyvane/platform/State_p.h"

using namespace StandIn;

namespace {

// A timeline's posted message goes in without being logged as a call of the code under test.
void Enqueue(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  State& s = TheState();
  MSG msg{};
  msg.hwnd = window;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  msg.time = s.clock;
  s.queue.push_back(msg);
}

bool Matches(const MSG& msg, HWND window, UINT filterMin, UINT filterMax) {
  if (window && msg.hwnd != window) return false;
  if (filterMin == 0 && filterMax == 0) return true;
  return msg.message >= filterMin && msg.message <= filterMax;
}

// The earliest pending action, as a distance from the clock; false when the timeline is empty.
bool NextActionDistance(DWORD* distance) {
  const State& s = TheState();
  bool found = false;
  for (const TimedAction& a : s.timeline) {
    DWORD d = a.at - s.clock;
    if (!found || d < *distance) *distance = d;
    found = true;
  }
  return found;
}

DWORD Wait(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask) {
  State& s = TheState();
  // One slot of the platform's 64 is the message queue's.
  if (count > MAXIMUM_WAIT_OBJECTS - 1 || (count && !handles) || waitAll) return WAIT_FAILED;
  for (DWORD i = 0; i < count; i++) {
    if (!s.events.count(handles[i])) {
      s.badHandles++;
      return WAIT_FAILED;
    }
  }
  const DWORD start = s.clock;
  for (;;) {
    RunDueActions();
    for (DWORD i = 0; i < count; i++) {
      EventRecord& e = s.events[handles[i]];
      if (!e.signalled) continue;
      if (!e.manualReset) e.signalled = false;
      return WAIT_OBJECT_0 + i;
    }
    // The platform wakes only for messages new since the thread last looked; the callers here
    // empty the queue each time they wake, so any waiting message is a new one.
    if ((wakeMask & QS_ALLINPUT) && !s.queue.empty()) return WAIT_OBJECT_0 + count;
    DWORD elapsed = s.clock - start;
    if (milliseconds != INFINITE && elapsed >= milliseconds) return WAIT_TIMEOUT;
    DWORD distance = 0;
    bool pending = NextActionDistance(&distance);
    if (milliseconds == INFINITE) {
      if (!pending) return WAIT_FAILED;   // nothing could ever wake it: fail rather than hang a test
      s.clock += distance;
    } else if (!pending || distance > milliseconds - elapsed) {
      s.clock = start + milliseconds;
    } else {
      s.clock += distance;
    }
  }
}

}  // namespace

namespace StandIn {
void PostFromTimeline(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Enqueue(window, message, wParam, lParam);
}
}  // namespace StandIn

extern "C" {

HMODULE GetModuleHandleA(const char* moduleName) {
  LogCall("GetModuleHandleA");
  return moduleName ? nullptr : ProcessModule();
}

HWND GetForegroundWindow() {
  LogCall("GetForegroundWindow");
  return TheState().foreground;
}

DWORD GetTickCount() {
  State& s = TheState();
  RunDueActions();
  DWORD now = s.clock;
  s.clock += s.clockStep;
  s.lastTick = now;
  s.tickCalls++;
  return now;
}

HANDLE CreateEventA(SECURITY_ATTRIBUTES* attributes, BOOL manualReset, BOOL initialState, const char* name) {
  State& s = TheState();
  LogCall("CreateEventA");
  s.eventCalls.push_back(EventCall{attributes != nullptr, manualReset, initialState, name != nullptr});
  s.nextHandle += 4;
  HANDLE handle = reinterpret_cast<HANDLE>(s.nextHandle);
  s.events[handle] = EventRecord{manualReset != FALSE, initialState != FALSE};
  return handle;
}

BOOL SetEvent(HANDLE event) {
  State& s = TheState();
  if (!s.events.count(event)) {
    s.badHandles++;
    return FALSE;
  }
  SignalEvent(event);
  return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
  State& s = TheState();
  LogCall("CloseHandle");
  if (!s.events.erase(handle)) {
    s.badHandles++;
    return FALSE;
  }
  return TRUE;
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask) {
  LogCall("MsgWaitForMultipleObjects");
  DWORD result = Wait(count, handles, waitAll, milliseconds, wakeMask);
  TheState().waitCalls.push_back(WaitCall{count, waitAll, milliseconds, wakeMask, result});
  return result;
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlag) {
  State& s = TheState();
  LogCall("PeekMessageA");
  RunDueActions();
  for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
    if (!Matches(*it, window, filterMin, filterMax)) continue;
    if (msg) *msg = *it;
    if (removeFlag & PM_REMOVE) s.queue.erase(it);
    return TRUE;
  }
  return FALSE;
}

BOOL TranslateMessage(const MSG*) {
  LogCall("TranslateMessage");
  TheState().translated++;
  return FALSE;   // no character message comes of it here
}

LRESULT DispatchMessageA(const MSG* msg) {
  State& s = TheState();
  LogCall("DispatchMessageA");
  if (!msg) return 0;
  s.dispatched.push_back(*msg);
  auto it = s.windowProcs.find(msg->hwnd);   // a thread message (no window) reaches no procedure
  if (!msg->hwnd || it == s.windowProcs.end()) return 0;
  return it->second(*msg);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LogCall("PostMessageA");
  Enqueue(window, message, wParam, lParam);
  return TRUE;
}

void OutputDebugStringA(const char* text) {
  if (text) TheState().debugOutput.push_back(text);
}

}  // extern "C"
