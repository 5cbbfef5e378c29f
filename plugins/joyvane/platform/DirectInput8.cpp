/*
 * Answers DirectInput 8 calls from the device records held in TheState(). DirectInput8Create makes
 * the root object, whose EnumDevices reports those records and whose CreateDevice wraps one in a
 * Device. A Device shares its InterfaceState with its record, so format, acquisition, event and
 * reference count can be followed from there. The order of calls matters: SetDataFormat comes
 * before Acquire, Acquire before Poll or GetDeviceState, and Unacquire before the format or event
 * is changed. A result supplied by TakeInjection replaces a call's own outcome.
 */
#include "plugins/joyvane/platform/DirectInput8.h"

#include <string.h>

#include "plugins/joyvane/platform/State_p.h"

using namespace StandIn;

extern "C" {
// {A36D02xx-C9F3-11CF-BFC7-444553540000} is DirectInput's family of object type GUIDs.
const GUID GUID_XAxis = {0xA36D02E0, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_YAxis = {0xA36D02E1, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_ZAxis = {0xA36D02E2, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_RxAxis = {0xA36D02F4, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_RyAxis = {0xA36D02F5, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_RzAxis = {0xA36D02E3, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_Slider = {0xA36D02E4, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_Button = {0xA36D02F0, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_Key = {0x55728220, 0xD33C, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_POV = {0xA36D02F2, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_Unknown = {0xA36D02F3, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID IID_IDirectInput8A = {0xBF798030, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};
// This layer's own identifier for the dead-zone property.
const GUID DIPROP_DEADZONE = {0x4A6F7900, 0x0005, 0x0000, {0, 0, 0, 0, 0, 0, 0, 0x05}};
}

bool IsEqualGUID(REFGUID a, REFGUID b) { return memcmp(&a, &b, sizeof(GUID)) == 0; }

namespace {

constexpr DWORD kMaxDeadZone = 10000;   // the property counts ten-thousandths of the range

// Bytes an object fills in a device state: axes and hats a 32-bit value, buttons one byte.
DWORD StateWidth(DWORD dwType) { return (dwType & DIDFT_BUTTON) ? 1 : 4; }

void CopyName(char* dst, const std::string& src) {
  // dst must hold MAX_PATH bytes. With MAX_PATH at 260, a 300-character name keeps its first 259
  // characters and the terminator takes the last byte.
  size_t n = src.size() < MAX_PATH - 1 ? src.size() : MAX_PATH - 1;
  memcpy(dst, src.data(), n);
  dst[n] = 0;
}

// Every call first logs itself and lets due timeline actions happen.
void Enter(const char* name, int device = kAnyDevice) {
  LogCall(name, device);
  // Runs after the log entry and before the calling method's own checks, so a change made by a due
  // action is already seen by the call that triggered it.
  RunDueActions();
}

// Several Devices may wrap one record: each has its own format, acquisition and event, while
// object values come from the shared record.
class Device final : public IDirectInputDevice8A {
 public:
  explicit Device(std::shared_ptr<DeviceRecord> record) : mRecord(std::move(record)) {
    mState = std::make_shared<InterfaceState>();
    mState->view.created = true;
    mState->view.references = 1;
    mRecord->latest = mState;
    mRecord->interfaces.push_back(mState);
    TheState().deviceInterfaces++;
  }
  ~Device() {
    auto& list = mRecord->interfaces;
    for (auto it = list.begin(); it != list.end(); ++it) {
      // Matches by pointer, so another interface on the same device keeps its entry; erase
      // invalidates the iterator, hence the break at once.
      if (*it == mState) {
        list.erase(it);
        break;
      }
    }
    TheState().deviceInterfaces--;
  }

  HRESULT QueryInterface(REFIID, void** out) override {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++mState->view.references; }
  ULONG Release() override {
    Enter("Release", Number());
    // The count is copied to a local because the object, and its hold on the state, is gone after
    // delete this.
    ULONG left = --mState->view.references;
    if (left == 0) delete this;
    return left;
  }

  HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, void* ref, DWORD flags) override {
    Enter("EnumObjects", Number());
    mState->view.enumObjectsFlags = flags;
    Injection failure;
    bool failing = TakeInjection(Method::EnumObjects, Number(), &failure);
    if (!callback) return DIERR_INVALIDPARAM;
    const std::vector<ObjectSpec> objects = mRecord->spec.objects;   // a callback may change values
    int reported = 0;
    for (size_t i = 0; i < objects.size(); i++) {
      // A failing enumeration still reports objects first: with after = 2 the callback runs for at
      // most two, and the call then returns the injected result.
      if (failing && reported == failure.after) break;
      const ObjectSpec& o = objects[i];
      // The low byte of dwType holds the kind, the instance number sits above it. A button typed
      // 0x104 against DIDFT_AXIS (3) gives 0 and is skipped, without counting as reported.
      if (flags != DIDFT_ALL && !(o.dwType & flags & 0xFF)) continue;
      DIDEVICEOBJECTINSTANCEA instance{};
      instance.dwSize = sizeof instance;
      instance.guidType = o.type;
      // The offset follows the position in the full list, not the count reported: if object 0 is
      // filtered out, object 1 still gets offset 4.
      instance.dwOfs = static_cast<DWORD>(i * 4);
      instance.dwType = o.dwType;
      CopyName(instance.tszName, o.name);
      reported++;
      if (callback(&instance, ref) == DIENUM_STOP) break;
    }
    return failing ? failure.result : DI_OK;
  }

  HRESULT SetProperty(REFGUID property, const DIPROPHEADER* header) override {
    Enter("SetProperty", Number());
    if (HRESULT hr = Injected(Method::SetProperty)) return hr;
    if (!header || !IsEqualGUID(property, DIPROP_DEADZONE)) return DIERR_INVALIDPARAM;
    const DIPROPDWORD* dword = reinterpret_cast<const DIPROPDWORD*>(header);
    // dwData is tested last: only a dwSize that matches DIPROPDWORD tells that the caller's block
    // reaches that far. The zone is set for the whole device, never for one object.
    if (header->dwSize != sizeof(DIPROPDWORD) || header->dwHeaderSize != sizeof(DIPROPHEADER) ||
        header->dwHow != DIPH_DEVICE || header->dwObj != 0 || dword->dwData > kMaxDeadZone) {
      return DIERR_INVALIDPARAM;
    }
    mState->view.deadZoneSet = true;
    mState->view.deadZoneHeader = *header;
    mState->view.deadZone = dword->dwData;
    return DI_OK;
  }

  HRESULT Acquire() override {
    Enter("Acquire", Number());
    if (HRESULT hr = Injected(Method::Acquire)) return hr;
    if (!mState->view.formatSet) return DIERR_INVALIDPARAM;
    // S_FALSE is a success code, so a repeated Acquire does not look like an error to FAILED().
    if (mState->view.acquired) return S_FALSE;
    mState->view.acquired = true;
    return DI_OK;
  }

  HRESULT Unacquire() override {
    Enter("Unacquire", Number());
    // An injected result returns before the flag is cleared: the device stays acquired, and a
    // following SetEventNotification gets DIERR_ACQUIRED.
    if (HRESULT hr = Injected(Method::Unacquire)) return hr;
    if (!mState->view.acquired) return DI_NOEFFECT;
    mState->view.acquired = false;
    return DI_OK;
  }

  HRESULT GetDeviceState(DWORD size, void* data) override {
    Enter("GetDeviceState", Number());
    if (HRESULT hr = Injected(Method::GetDeviceState)) return hr;
    if (!mState->view.acquired) return DIERR_NOTACQUIRED;
    // The platform wants exactly the format's size; a shorter buffer would be overrun.
    if (!data || size != mState->view.formatDataSize) return DIERR_INVALIDPARAM;
    unsigned char* bytes = static_cast<unsigned char*>(data);
    memset(bytes, 0, size);
    for (const InterfaceState::Slot& slot : mState->slots) {
      // The slot holds an index, so the value is read as it stands now; the record's object list
      // must keep its order and not shrink while a format is set.
      const ObjectSpec& o = mRecord->spec.objects[slot.object];
      // 0x80 is 128, half of the one-byte range of 256 that the manager's WaitForElement divides
      // by, so a press scores 0.5 and passes its 0.15 threshold.
      if (slot.width == 1) {
        bytes[slot.offset] = o.value ? 0x80 : 0;   // bit 7 set while pressed
      } else {
        uint32_t v = static_cast<uint32_t>(o.value);
        // Lowest byte first, whatever the host's order: 0x00012345 is stored as 45 23 01 00, and
        // DXJoyvaneElement::GetValue joins the bytes back in the same order.
        for (int k = 0; k < 4; k++) bytes[slot.offset + k] = static_cast<unsigned char>(v >> (8 * k));
      }
    }
    return DI_OK;
  }

  HRESULT SetDataFormat(const DIDATAFORMAT* format) override {
    Enter("SetDataFormat", Number());
    if (HRESULT hr = Injected(Method::SetDataFormat)) return hr;
    if (mState->view.acquired) return DIERR_ACQUIRED;
    if (!format || format->dwSize != sizeof(DIDATAFORMAT) || format->dwObjSize != sizeof(DIOBJECTDATAFORMAT))
      return DIERR_INVALIDPARAM;
    if (format->dwFlags != DIDF_ABSAXIS && format->dwFlags != DIDF_RELAXIS) return DIERR_INVALIDPARAM;
    if (format->dwDataSize % 4 != 0 || (format->dwNumObjs && !format->rgodf)) return DIERR_INVALIDPARAM;
    // Both lists are built aside and stored only after the last entry passes, so a refused format
    // leaves the earlier one in force.
    std::vector<InterfaceState::Slot> slots;
    std::vector<FormatObject> seen;
    const std::vector<ObjectSpec>& objects = mRecord->spec.objects;
    for (DWORD i = 0; i < format->dwNumObjs; i++) {
      const DIOBJECTDATAFORMAT& f = format->rgodf[i];
      int match = -1;
      for (size_t k = 0; k < objects.size() && match < 0; k++) {
        // dwType must match in full, instance number included; a null pguid accepts any type, and
        // the first matching object wins.
        if (objects[k].dwType == f.dwType && (!f.pguid || IsEqualGUID(*f.pguid, objects[k].type)))
          match = static_cast<int>(k);
      }
      if (match < 0) return DIERR_INVALIDPARAM;
      DWORD width = StateWidth(f.dwType);
      // Subtracting avoids DWORD wrap-around: offset 0xFFFFFFFC plus width 4 would be 0. In an
      // 8-byte block, 4 bytes at offset 4 fit (4 > 4 is false), but one byte at offset 8 does not
      // (1 > 0).
      if (f.dwOfs > format->dwDataSize || width > format->dwDataSize - f.dwOfs) return DIERR_INVALIDPARAM;
      slots.push_back(InterfaceState::Slot{match, f.dwOfs, width});
      seen.push_back(FormatObject{f.pguid != nullptr, f.pguid ? *f.pguid : GUID{}, f.dwOfs, f.dwType, f.dwFlags});
    }
    DeviceView& v = mState->view;
    v.formatSet = true;
    v.formatSize = format->dwSize;
    v.formatObjectSize = format->dwObjSize;
    v.formatFlags = format->dwFlags;
    v.formatDataSize = format->dwDataSize;
    v.formatObjects = seen;
    mState->slots = slots;
    return DI_OK;
  }

  HRESULT SetEventNotification(HANDLE event) override {
    Enter("SetEventNotification", Number());
    if (HRESULT hr = Injected(Method::SetEventNotification)) return hr;
    if (mState->view.acquired) return DIERR_ACQUIRED;
    // Null is accepted and clears the notification. The handle is stored without being duplicated,
    // so it has to be cleared here before the event is closed, as the manager's Disarm does.
    if (event && !IsOpenEvent(event)) return DIERR_INVALIDPARAM;
    mState->view.event = event;
    return DI_OK;
  }

  HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
    Enter("SetCooperativeLevel", Number());
    // Stored before any check, unlike in the other setters, so a refused call also leaves its
    // window and flags in the view.
    mState->view.cooperativeWindow = window;
    mState->view.cooperativeFlags = flags;
    if (HRESULT hr = Injected(Method::SetCooperativeLevel)) return hr;
    // Exactly one flag of each pair must be set: both gives true != true, neither gives false !=
    // false, and either way the call is refused.
    bool oneMode = ((flags & DISCL_EXCLUSIVE) != 0) != ((flags & DISCL_NONEXCLUSIVE) != 0);
    bool oneScope = ((flags & DISCL_FOREGROUND) != 0) != ((flags & DISCL_BACKGROUND) != 0);
    if (!oneMode || !oneScope) return DIERR_INVALIDPARAM;
    return DI_OK;
  }

  HRESULT Poll() override {
    Enter("Poll", Number());
    if (HRESULT hr = Injected(Method::Poll)) return hr;
    return mState->view.acquired ? DI_OK : DIERR_NOTACQUIRED;
  }

 private:
  int Number() const { return mRecord->number; }
  // An injected result, or 0 (S_OK is never injected: a success needs no stand-in).
  HRESULT Injected(Method method) {
    Injection failure;
    // Callers test for non-zero rather than FAILED(), so an injected success code such as S_FALSE
    // would also end the call early.
    return TakeInjection(method, Number(), &failure) ? failure.result : 0;
  }

  std::shared_ptr<DeviceRecord> mRecord;
  std::shared_ptr<InterfaceState> mState;
};

class DirectInput final : public IDirectInput8A {
 public:
  DirectInput() {
    TheState().directInputObjects++;
    TheState().directInputCreated++;
  }
  ~DirectInput() { TheState().directInputObjects--; }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return DIERR_INVALIDPARAM;
    *out = nullptr;
    if (!IsEqualGUID(iid, IID_IDirectInput8A)) return E_NOINTERFACE;
    AddRef();
    *out = static_cast<IDirectInput8A*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return ++mReferences; }
  ULONG Release() override {
    Enter("Release");
    ULONG left = --mReferences;
    if (left == 0) delete this;
    return left;
  }

  HRESULT CreateDevice(REFGUID instance, IDirectInputDevice8A** device, IUnknown* outer) override {
    std::shared_ptr<DeviceRecord> record;
    // Looked up before Enter, which needs the device number for the log. There is no break, so of
    // two records with one instance GUID the last is used.
    for (auto& r : TheState().devices) {
      if (IsEqualGUID(r->spec.instance, instance)) record = r;
    }
    Enter("CreateDevice", record ? record->number : kAnyDevice);
    if (device) *device = nullptr;
    Injection failure;
    if (TakeInjection(Method::CreateDevice, record ? record->number : kAnyDevice, &failure)) return failure.result;
    if (!device) return DIERR_INVALIDPARAM;
    if (outer) return DIERR_NOAGGREGATION;
    // The attached flag is read after Enter, so a device detached by a due action is refused even
    // though its record was found.
    if (!record || !record->spec.attached) return DIERR_DEVICENOTREG;
    *device = new Device(record);
    return DI_OK;
  }

  HRESULT EnumDevices(DWORD deviceClass, LPDIENUMDEVICESCALLBACKA callback, void* ref, DWORD flags) override {
    Enter("EnumDevices");
    TheState().enumDevicesCalls.push_back(EnumDevicesCall{deviceClass, flags});
    Injection failure;
    bool failing = TakeInjection(Method::EnumDevices, kAnyDevice, &failure);
    if (!callback || deviceClass != DI8DEVCLASS_ALL) return DIERR_INVALIDPARAM;
    const auto devices = TheState().devices;   // the callback may create devices
    int reported = 0;
    for (const auto& r : devices) {
      // Devices reported before an injected failure stay with the caller: DXJoyvaneManager keeps
      // those its callback has already listed.
      if (failing && reported == failure.after) break;
      if ((flags & DIEDFL_ATTACHEDONLY) && !r->spec.attached) continue;
      DIDEVICEINSTANCEA instance{};
      instance.dwSize = sizeof instance;
      instance.guidInstance = r->spec.instance;
      instance.guidProduct = r->spec.instance;
      instance.dwDevType = r->spec.devType;
      CopyName(instance.tszInstanceName, r->spec.name);
      CopyName(instance.tszProductName, r->spec.name);
      reported++;
      if (callback(&instance, ref) == DIENUM_STOP) break;
    }
    return failing ? failure.result : DI_OK;
  }

 private:
  ULONG mReferences = 1;
};

}  // namespace

namespace {
HRESULT CreateDirectInput(HINSTANCE instance, DWORD version, REFIID iid, void** out, IUnknown* outer) {
  // Cleared before anything can fail, so an error never comes back with a stale pointer.
  if (out) *out = nullptr;
  Injection failure;
  if (TakeInjection(Method::DirectInput8Create, kAnyDevice, &failure)) return failure.result;
  if (!out || !instance) return DIERR_INVALIDPARAM;
  if (outer) return DIERR_NOAGGREGATION;
  if (version != DIRECTINPUT_VERSION) return DIERR_INVALIDPARAM;
  if (!IsEqualGUID(iid, IID_IDirectInput8A)) return E_NOINTERFACE;
  *out = static_cast<IDirectInput8A*>(new DirectInput);
  return DI_OK;
}
}  // namespace

extern "C" HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, REFIID iid, void** out, IUnknown* outer) {
  Enter("DirectInput8Create");
  HRESULT hr = CreateDirectInput(instance, version, iid, out, outer);
  // Refused and injected calls are recorded too, each with its result.
  TheState().createCalls.push_back(CreateCall{instance, version, iid, outer != nullptr, hr});
  return hr;
}
