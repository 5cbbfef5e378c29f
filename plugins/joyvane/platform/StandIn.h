#ifndef JOYVANE_PLATFORM_STANDIN_H
#define JOYVANE_PLATFORM_STANDIN_H

// What tests see of the platform stand-in: the device registry they fill, the virtual clock and
// its timeline, injected failures, and everything the stand-in records (calls, debugger output,
// messages, the formats and properties each device was given). One process-wide instance, shared
// by the test and by the Joyvane library it loads, because both link this one shared library.

#include <functional>
#include <string>
#include <vector>

#include "plugins/joyvane/platform/DirectInput8.h"

namespace StandIn {

enum class Method {
#define STANDIN_METHOD(name) name,
#include "plugins/joyvane/platform/Methods.def"
#undef STANDIN_METHOD
};

constexpr int kAnyDevice = -1;

struct ObjectSpec {
  GUID type;
  DWORD dwType;   // type bits and instance (DIDFT_*): axes and hats give 4 state bytes, buttons 1
  std::string name;
  LONG value = 0;   // axes and hats their value; buttons and keys non-zero while pressed
};

struct DeviceSpec {
  std::string name;
  GUID instance;
  DWORD devType;
  bool attached = true;
  std::vector<ObjectSpec> objects;
};

// Registry: devices enumerate in the order they were added.
// Empties the registry, the records, the queue, the timeline and the injections; clock to 0.
JOYPLAT_API void Reset();
JOYPLAT_API int AddDevice(const DeviceSpec& spec);   // its number, used by the calls below
JOYPLAT_API void SetAttached(int device, bool attached);
// Changes one object's value; a device acquired with an event set signals it on a change.
JOYPLAT_API void SetValue(int device, int object, LONG value);

// The next call of `method` on `device` returns `result` instead of doing its work; an enumeration
// first reports `after` items. Injections queue per method and are taken in order.
JOYPLAT_API void Fail(Method method, HRESULT result, int device = kAnyDevice, int after = 0);
JOYPLAT_API int PendingFailures();
JOYPLAT_API void ClearFailures();

// Virtual clock in milliseconds. GetTickCount returns it and then advances it by the step;
// waits advance it to the next timeline action or their time-out.
JOYPLAT_API void SetClock(DWORD ms);
JOYPLAT_API DWORD Clock();
JOYPLAT_API void SetClockStep(DWORD ms);
JOYPLAT_API DWORD LastTickCount();   // what GetTickCount returned last
JOYPLAT_API int TickCountCalls();
// Runs `action` once the clock reaches `ms` (absolute; the clock wraps at 2^32).
JOYPLAT_API void At(DWORD ms, std::function<void()> action);
JOYPLAT_API void ValueAt(DWORD ms, int device, int object, LONG value);
JOYPLAT_API void PostAt(DWORD ms, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Windows and messages.
JOYPLAT_API HMODULE ProcessModule();   // what GetModuleHandleA(nullptr) gives
JOYPLAT_API void SetForegroundWindow(HWND window);
JOYPLAT_API void SetWindowProc(HWND window, std::function<LRESULT(const MSG&)> proc);
JOYPLAT_API std::vector<MSG> Queue();
JOYPLAT_API std::vector<MSG> Dispatched();
JOYPLAT_API int TranslatedCount();

// Records.
JOYPLAT_API std::vector<std::string> DebugOutput();
JOYPLAT_API void ClearDebugOutput();
JOYPLAT_API std::vector<std::string> Calls();   // "Poll 0", "CreateEventA", ...
JOYPLAT_API void ClearCalls();

// Live objects, and two running totals that Reset leaves alone.
struct Counts {
  int directInputObjects;
  int deviceInterfaces;
  int openEvents;
  int directInputCreated;
  int badHandles;   // CloseHandle, SetEvent or a wait given a handle that is not an open event
};
JOYPLAT_API Counts GetCounts();
JOYPLAT_API bool IsOpenEvent(HANDLE handle);
JOYPLAT_API bool IsSignalled(HANDLE handle);

struct CreateCall {
  HINSTANCE instance;
  DWORD version;
  GUID iid;
  bool outer;
  HRESULT result;
};
struct EnumDevicesCall {
  DWORD deviceClass;
  DWORD flags;
};
struct EventCall {
  bool attributes;
  BOOL manualReset;
  BOOL initialState;
  bool named;
};
struct WaitCall {
  DWORD count;
  BOOL waitAll;
  DWORD milliseconds;
  DWORD wakeMask;
  DWORD result;
};
JOYPLAT_API std::vector<CreateCall> CreateCalls();
JOYPLAT_API std::vector<EnumDevicesCall> EnumDevicesCalls();
JOYPLAT_API std::vector<EventCall> EventCalls();
JOYPLAT_API std::vector<WaitCall> WaitCalls();

struct FormatObject {
  bool hasGuid;
  GUID guid;
  DWORD dwOfs;
  DWORD dwType;
  DWORD dwFlags;
};
// The last device interface made for a registry device, as it stands (also after its release).
struct DeviceView {
  bool created;
  int references;
  bool acquired;
  HANDLE event;
  HWND cooperativeWindow;
  DWORD cooperativeFlags;
  DWORD enumObjectsFlags;
  bool formatSet;
  DWORD formatSize;
  DWORD formatObjectSize;
  DWORD formatFlags;
  DWORD formatDataSize;
  std::vector<FormatObject> formatObjects;
  bool deadZoneSet;
  DIPROPHEADER deadZoneHeader;
  DWORD deadZone;
};
JOYPLAT_API DeviceView ViewDevice(int device);

}  // namespace StandIn

#endif
