#ifndef JOYVANE_PLATFORM_WIN32SERVICES_H
#define JOYVANE_PLATFORM_WIN32SERVICES_H

// The Windows kernel and user services that Joyvane calls, as a small layer of our own: the
// machine has no Windows, so this library stands in for them (and, in DirectInput8.h, for
// DirectInput 8). The names and the values Joyvane relies on are the platform's; the rest is
// this layer's. Tests drive it through StandIn.h.

#include <stdint.h>

#define JOYPLAT_API __attribute__((visibility("default")))

typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int BOOL;
typedef unsigned int UINT;
typedef int32_t HRESULT;
typedef void* HANDLE;
typedef struct HWND__* HWND;
typedef struct HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;

constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;

struct POINT {
  LONG x;
  LONG y;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

struct SECURITY_ATTRIBUTES;

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 0x102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;
constexpr DWORD QS_ALLINPUT = 0xFF;   // any input or message in the thread's queue

constexpr UINT WM_QUIT = 0x12;
constexpr UINT PM_NOREMOVE = 0;
constexpr UINT PM_REMOVE = 1;

extern "C" {
JOYPLAT_API HMODULE GetModuleHandleA(const char* moduleName);
JOYPLAT_API HWND GetForegroundWindow();
JOYPLAT_API DWORD GetTickCount();

JOYPLAT_API HANDLE CreateEventA(SECURITY_ATTRIBUTES* attributes, BOOL manualReset, BOOL initialState,
                                const char* name);
JOYPLAT_API BOOL SetEvent(HANDLE event);
JOYPLAT_API BOOL CloseHandle(HANDLE handle);
JOYPLAT_API DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                            DWORD milliseconds, DWORD wakeMask);

JOYPLAT_API BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlag);
JOYPLAT_API BOOL TranslateMessage(const MSG* msg);
JOYPLAT_API LRESULT DispatchMessageA(const MSG* msg);
JOYPLAT_API BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

JOYPLAT_API void OutputDebugStringA(const char* text);
}

#endif
