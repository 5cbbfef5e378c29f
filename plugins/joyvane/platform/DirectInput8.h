/*
 * Calls run from DirectInput8Create to an IDirectInput8A, which enumerates devices and creates an
 * IDirectInputDevice8A for a chosen instance GUID. That device is told its data format,
 * properties, event and cooperative level, then acquired and read. Failures come back as negative
 * HRESULTs. The records that hold pointers or nested headers are pinned to 32-bit sizes, so the
 * header compiles only for a target with 4-byte pointers.
 */
#ifndef JOYVANE_PLATFORM_DIRECTINPUT8_H
#define JOYVANE_PLATFORM_DIRECTINPUT8_H

// DirectInput 8 as Joyvane calls it: the records, interfaces, constants and result codes, in a
// layer of our own (see Win32Services.h). Records keep the fields Joyvane reads or fills.

#include <stdint.h>

#include "plugins/joyvane/platform/Win32Services.h"

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
typedef const GUID& REFGUID;
typedef const GUID& REFIID;

JOYPLAT_API bool IsEqualGUID(REFGUID a, REFGUID b);

// Object type GUIDs and the interface identifier, as DirectInput publishes them.
extern "C" {
JOYPLAT_API extern const GUID GUID_Unknown;
JOYPLAT_API extern const GUID GUID_POV;
JOYPLAT_API extern const GUID GUID_Key;
JOYPLAT_API extern const GUID GUID_Button;
JOYPLAT_API extern const GUID GUID_Slider;
JOYPLAT_API extern const GUID GUID_RzAxis;
JOYPLAT_API extern const GUID GUID_RyAxis;
JOYPLAT_API extern const GUID GUID_RxAxis;
JOYPLAT_API extern const GUID GUID_ZAxis;
JOYPLAT_API extern const GUID GUID_YAxis;
JOYPLAT_API extern const GUID GUID_XAxis;
JOYPLAT_API extern const GUID IID_IDirectInput8A;
JOYPLAT_API extern const GUID DIPROP_DEADZONE;
}

constexpr HRESULT S_OK = 0;
// Positive, so SUCCEEDED accepts it; a test against DI_OK alone would take this harmless outcome
// for a failure.
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT DI_OK = S_OK;
constexpr HRESULT DI_NOEFFECT = S_FALSE;
// The cast turns the set top bit into a sign: 0x80070005 becomes -2147024891, which is what FAILED
// looks for.
constexpr HRESULT DIERR_OTHERAPPHASPRIO = static_cast<HRESULT>(0x80070005);
constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000C);
constexpr HRESULT DIERR_NOTINITIALIZED = static_cast<HRESULT>(0x80070015);
constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001E);
constexpr HRESULT DIERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057);
constexpr HRESULT DIERR_ACQUIRED = static_cast<HRESULT>(0x800700AA);
constexpr HRESULT DIERR_DEVICENOTREG = static_cast<HRESULT>(0x80040154);
constexpr HRESULT DIERR_NOAGGREGATION = static_cast<HRESULT>(0x80040110);
constexpr HRESULT DIERR_GENERIC = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);

inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline bool FAILED(HRESULT hr) { return hr < 0; }

constexpr DWORD DIRECTINPUT_VERSION = 0x0800;

// An enumeration callback returns this to end the enumeration early.
constexpr BOOL DIENUM_STOP = 0;
constexpr BOOL DIENUM_CONTINUE = 1;

constexpr DWORD DI8DEVCLASS_ALL = 0;
constexpr DWORD DIEDFL_ALLDEVICES = 0;
constexpr DWORD DIEDFL_ATTACHEDONLY = 1;

// Device type numbers: the low byte of dwDevType (the next byte is the subtype).
constexpr DWORD DI8DEVTYPE_MOUSE = 0x12;
constexpr DWORD DI8DEVTYPE_KEYBOARD = 0x13;
constexpr DWORD DI8DEVTYPE_JOYSTICK = 0x14;
// A dwDevType of 0x0115 is a gamepad of subtype 1, so mask with 0xFF before comparing.
constexpr DWORD DI8DEVTYPE_GAMEPAD = 0x15;

// Object type word: type bits in the low byte, instance number in the next 16 bits.
constexpr DWORD DIDFT_ALL = 0;
constexpr DWORD DIDFT_RELAXIS = 0x01;
constexpr DWORD DIDFT_ABSAXIS = 0x02;
// Both axis bits together: a non-zero AND with this mask finds either kind. DIDFT_BUTTON combines
// its two kinds the same way.
constexpr DWORD DIDFT_AXIS = 0x03;
constexpr DWORD DIDFT_PSHBUTTON = 0x04;
constexpr DWORD DIDFT_TGLBUTTON = 0x08;
constexpr DWORD DIDFT_BUTTON = 0x0C;
constexpr DWORD DIDFT_POV = 0x10;
// Button 3 is DIDFT_MAKEINSTANCE(3) | DIDFT_PSHBUTTON = 0x304. The mask drops bits above 16, so
// they can't spill past the instance field.
constexpr DWORD DIDFT_MAKEINSTANCE(DWORD n) { return (n & 0xFFFF) << 8; }

// Numbered the other way round from DIDFT_*: 1 means absolute here but relative there, so the two
// sets can't be interchanged.
constexpr DWORD DIDF_ABSAXIS = 1;
constexpr DWORD DIDF_RELAXIS = 2;

// A cooperative level pairs one of the first two flags with one of the last two, as in
// NONEXCLUSIVE | BACKGROUND = 10.
constexpr DWORD DISCL_EXCLUSIVE = 1;
constexpr DWORD DISCL_NONEXCLUSIVE = 2;
constexpr DWORD DISCL_FOREGROUND = 4;
constexpr DWORD DISCL_BACKGROUND = 8;

constexpr DWORD DIPH_DEVICE = 0;

constexpr int MAX_PATH = 260;

struct DIDEVICEINSTANCEA {
  DWORD dwSize;
  GUID guidInstance;
  GUID guidProduct;
  DWORD dwDevType;
  char tszInstanceName[MAX_PATH];
  char tszProductName[MAX_PATH];
};

struct DIDEVICEOBJECTINSTANCEA {
  DWORD dwSize;
  GUID guidType;
  DWORD dwOfs;
  DWORD dwType;
  DWORD dwFlags;
  char tszName[MAX_PATH];
};

// A null pguid lets an object of any GUID match, leaving dwType to decide.
struct DIOBJECTDATAFORMAT {
  const GUID* pguid;
  DWORD dwOfs;
  DWORD dwType;
  DWORD dwFlags;
};

// dwObjSize is the size of one rgodf entry (16), while dwDataSize is the size of the whole state
// block that GetDeviceState fills.
struct DIDATAFORMAT {
  DWORD dwSize;
  DWORD dwObjSize;
  DWORD dwFlags;
  DWORD dwDataSize;
  DWORD dwNumObjs;
  DIOBJECTDATAFORMAT* rgodf;
};

// dwSize covers the whole property record and dwHeaderSize just this part: 20 and 16 for a
// DIPROPDWORD.
struct DIPROPHEADER {
  DWORD dwSize;
  DWORD dwHeaderSize;
  DWORD dwObj;
  DWORD dwHow;
};

// The header comes first so that its address, which is what SetProperty takes, is also the address
// of the full record.
struct DIPROPDWORD {
  DIPROPHEADER diph;
  DWORD dwData;
};

// With 8-byte pointers this record would grow to 24 bytes and stop the build here.
static_assert(sizeof(DIOBJECTDATAFORMAT) == 16, "IA-32 record layout");
static_assert(sizeof(DIDATAFORMAT) == 24, "IA-32 record layout");
static_assert(sizeof(DIPROPHEADER) == 16, "IA-32 record layout");
static_assert(sizeof(DIPROPDWORD) == 20, "IA-32 record layout");

// Plain function pointers can't carry captures, so the caller's context travels through ref.
typedef BOOL (*LPDIENUMDEVICESCALLBACKA)(const DIDEVICEINSTANCEA* instance, void* ref);
typedef BOOL (*LPDIENUMDEVICEOBJECTSCALLBACKA)(const DIDEVICEOBJECTINSTANCEA* object, void* ref);

// There is no virtual destructor: an owner gives up its reference with Release, never with delete.
struct JOYPLAT_API IUnknown {
  virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
};

struct JOYPLAT_API IDirectInputDevice8A : IUnknown {
  virtual HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, void* ref, DWORD flags) = 0;
  virtual HRESULT SetProperty(REFGUID property, const DIPROPHEADER* header) = 0;
  virtual HRESULT Acquire() = 0;
  virtual HRESULT Unacquire() = 0;
  // Needs a data format set and the device acquired; size must equal the format's dwDataSize.
  virtual HRESULT GetDeviceState(DWORD size, void* data) = 0;
  virtual HRESULT SetDataFormat(const DIDATAFORMAT* format) = 0;
  virtual HRESULT SetEventNotification(HANDLE event) = 0;
  virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
  virtual HRESULT Poll() = 0;
};

struct JOYPLAT_API IDirectInput8A : IUnknown {
  virtual HRESULT CreateDevice(REFGUID instance, IDirectInputDevice8A** device, IUnknown* outer) = 0;
  virtual HRESULT EnumDevices(DWORD deviceClass, LPDIENUMDEVICESCALLBACKA callback, void* ref,
                              DWORD flags) = 0;
};

// out is untyped, so the pointer passed must be of the interface type that iid names.
extern "C" JOYPLAT_API HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, REFIID iid,
                                                  void** out, IUnknown* outer);

#endif
