#ifndef JOYVANE_PLATFORM_STATE_P_H
#define JOYVANE_PLATFORM_STATE_P_H

// The stand-in's process-wide state, shared by its Windows services, its DirectInput and the
// test controls.

#include <deque>
#include <map>
#include <memory>

#include "plugins/joyvane/platform/StandIn.h"

namespace StandIn {

// What a device interface has been told; kept after the interface is gone so tests can look.
struct InterfaceState {
  DeviceView view{};
  struct Slot {
    int object;
    DWORD offset;
    DWORD width;
  };
  std::vector<Slot> slots;   // where GetDeviceState puts each object
};

struct DeviceRecord {
  int number;
  DeviceSpec spec;
  std::shared_ptr<InterfaceState> latest;
  std::vector<std::shared_ptr<InterfaceState>> interfaces;   // every live one
};

struct Injection {
  Method method;
  HRESULT result;
  int device;
  int after;
};

struct EventRecord {
  bool manualReset;
  bool signalled;
};

struct TimedAction {
  DWORD at;
  unsigned long order;   // actions due at one time run in the order they were given
  std::function<void()> action;
};

struct State {
  std::vector<std::shared_ptr<DeviceRecord>> devices;
  std::deque<Injection> injections;

  DWORD clock = 0;
  DWORD clockStep = 1;
  DWORD lastTick = 0;
  int tickCalls = 0;
  std::vector<TimedAction> timeline;
  unsigned long nextOrder = 0;

  HWND foreground = reinterpret_cast<HWND>(0x00010010);
  std::map<HWND, std::function<LRESULT(const MSG&)>> windowProcs;
  std::deque<MSG> queue;
  std::vector<MSG> dispatched;
  int translated = 0;

  std::map<HANDLE, EventRecord> events;
  uintptr_t nextHandle = 0x1000;   // never reused, so a stale handle is never taken for a new one

  std::vector<std::string> debugOutput;
  std::vector<std::string> calls;
  std::vector<CreateCall> createCalls;
  std::vector<EnumDevicesCall> enumDevicesCalls;
  std::vector<EventCall> eventCalls;
  std::vector<WaitCall> waitCalls;

  int directInputObjects = 0;
  int directInputCreated = 0;
  int deviceInterfaces = 0;
  int badHandles = 0;
};

State& TheState();

// Takes the first queued injection for the method that matches the device.
bool TakeInjection(Method method, int device, Injection* out);
void LogCall(const char* name, int device = kAnyDevice);
// Runs the timeline actions that are due at the current clock.
void RunDueActions();
void SignalEvent(HANDLE event);
void PostFromTimeline(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace StandIn

#endif
