#include "plugins/joyvane/DXJoyvaneManager.h"

#include <math.h>

#include <new>

#include "plugins/joyvane/DXJoyvaneDevice.h"
#include "plugins/joyvane/DXJoyvaneElement.h"
#include "plugins/joyvane/DXJoyvaneGuids.h"
#include "plugins/joyvane/JoyvaneDebug.h"
#include "plugins/joyvane/JoyvanePlugin.h"
#include "sdk/PluginMain.h"

namespace {

constexpr double kChangeThreshold = 0.15;   // of an element's range: less is noise, not a choice
constexpr double kOneByteRange = 256.0;
constexpr double kWideRange = 65535.0;

// The back-end element of a device's element j, its object's extra reference given back at once
// (the device's list still holds one).
DXJoyvaneElement* ElementAt(DXJoyvaneDevice* device, int32_t j) {
  QUAVobjectStruct* object = device->GetElement(j);
  if (!object) return nullptr;
  DXJoyvaneElement* element = static_cast<DXJoyvaneElement*>(JoyvaneElementOf(object));
  QUAVUnlockObject(object);
  return element;
}

int32_t ReadElement(DXJoyvaneElement* element) { return element ? element->GetValue() : 0; }

void Disarm(DXJoyvaneDevice* device, HANDLE event) {
  if (IDirectInputDevice8A* input = device->mDevice) {
    input->Unacquire();
    HRESULT hr = input->SetEventNotification(nullptr);
    if (FAILED(hr)) JoyvaneDebugPrintf("Failure string(closing) is: 0x%X\n", static_cast<unsigned>(hr));
  }
  CloseHandle(event);
}

}  // namespace

DXJoyvaneManager::DXJoyvaneManager() : mReserved(0), mDirectInput(nullptr) {
  HRESULT hr = DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, gDirectInputGuids[kGuidDirectInput8A],
                                  reinterpret_cast<void**>(&mDirectInput), nullptr);
  if (FAILED(hr)) {
    mDirectInput = nullptr;
    JoyvaneReportFailure("Unable to create the DirectInput object", hr);
  }
  EnumerateDevices();
}

DXJoyvaneManager::~DXJoyvaneManager() {
  for (unsigned long i = mDevices.size(); i-- > 0;) delete mDevices[i];
  mDevices.deleteAll();
  if (mDirectInput) {
    mDirectInput->Release();
    mDirectInput = nullptr;
  }
}

JoyvaneDeviceBase* DXJoyvaneManager::GetDevice(int32_t index) {
  if (index < 0 || index >= GetDeviceCount()) return nullptr;
  return mDevices[index];
}

void DXJoyvaneManager::EnumerateDevices() {
  if (!mDirectInput) return;
  for (unsigned long i = mDevices.size(); i-- > 0;) delete mDevices[i];
  mDevices.deleteAll();
  HRESULT hr = mDirectInput->EnumDevices(DI8DEVCLASS_ALL, EnumDeviceCallback, this, DIEDFL_ATTACHEDONLY);
  if (FAILED(hr)) JoyvaneReportFailure("Unable to enumerate devices", hr);
}

BOOL DXJoyvaneManager::EnumDeviceCallback(const DIDEVICEINSTANCEA* instance, void* ref) {
  DXJoyvaneManager* self = static_cast<DXJoyvaneManager*>(ref);
  DXJoyvaneDevice* device = new (std::nothrow) DXJoyvaneDevice(self);
  if (!device) return DIENUM_CONTINUE;
  device->SetName(instance->tszInstanceName);
  device->mIndex = static_cast<int16_t>(self->mDevices.size());
  device->mInstanceGuid = instance->guidInstance;
  device->mDeviceType = instance->dwDevType;
  device->Initialize(GetForegroundWindow());   // listed even when it could not be opened
  if (!self->mDevices.push_back(device)) {
    device->ReleaseElements();
    delete device;
  }
  return DIENUM_CONTINUE;
}

DXJoyvaneDevice* DXJoyvaneManager::WaitForElement(int32_t* elementFound, float timeout) {
  const int32_t n = GetDeviceCount();
  *elementFound = -1;
  HANDLE* events = new (std::nothrow) HANDLE[n > 0 ? n : 1];
  SimpleVector<int32_t>* oldStates = new (std::nothrow) SimpleVector<int32_t>[n > 0 ? n : 1];
  if (!events || !oldStates) {
    delete[] events;
    delete[] oldStates;
    return nullptr;
  }

  // Snapshot every element before anything can change.
  for (int32_t i = 0; i < n; i++) {
    DXJoyvaneDevice* device = mDevices[i];
    device->Acquire();
    // A snapshot cut short reads the missing elements as 0.
    for (int32_t j = 0; j < device->GetElementCount(); j++)
      if (!oldStates[i].push_back(ReadElement(ElementAt(device, j)))) break;
  }

  // Arm one event per device. A device that was never opened still gets a valid event, never
  // signalled, so the wait over all of them works.
  for (int32_t i = 0; i < n; i++) {
    IDirectInputDevice8A* input = mDevices[i]->mDevice;
    if (input) input->Unacquire();
    events[i] = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!input) continue;
    HRESULT hr = input->SetEventNotification(events[i]);
    if (FAILED(hr)) {
      JoyvaneDebugPrintf("Failure string(opening) is: 0x%X\n", static_cast<unsigned>(hr));
      // Leave nothing armed behind: the devices before this one, then this one's event.
      for (int32_t k = 0; k < i; k++) Disarm(mDevices[k], events[k]);
      CloseHandle(events[i]);
      delete[] events;
      delete[] oldStates;
      return nullptr;
    }
    input->Acquire();
  }

  const DWORD milliseconds = static_cast<DWORD>(timeout * 1000.0f);
  int32_t whichDev = -1;
  DXJoyvaneDevice* found = nullptr;
  for (;;) {
    DWORD r = MsgWaitForMultipleObjects(static_cast<DWORD>(n), events, FALSE, milliseconds, QS_ALLINPUT);
    if (r == WAIT_TIMEOUT) {
      OutputDebugStringA("We timed out");
      break;
    }
    if (r < static_cast<DWORD>(n)) {
      whichDev = static_cast<int32_t>(r);
      found = mDevices[whichDev];
      JoyvaneDebugPrintf("We got some input from device #%d", whichDev);
      break;
    }
    if (r != static_cast<DWORD>(n)) {
      OutputDebugStringA("Some other kind of error");
      break;
    }
    OutputDebugStringA("Start processing messages");
    bool quit = false;
    MSG msg;
    // Once WM_QUIT is posted back, taking further messages would take it again, without end.
    while (!quit && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostMessageA(msg.hwnd, WM_QUIT, msg.wParam, msg.lParam);   // the host must still see it
        quit = true;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (quit) break;
    OutputDebugStringA("Done processing messages");
    for (int32_t i = 0; i < n; i++) {
      OutputDebugStringA("Polling the device at the end of the big loop");
      mDevices[i]->Acquire();
      OutputDebugStringA("Done polling the device at the end of the big loop");
    }
  }

  if (whichDev != -1) {
    found->Acquire();
    double best = kChangeThreshold;
    const SimpleVector<int32_t>& before = oldStates[whichDev];
    for (int32_t j = 0; j < found->GetElementCount(); j++) {
      DXJoyvaneElement* element = ElementAt(found, j);
      int32_t now = ReadElement(element);
      int32_t old = static_cast<unsigned long>(j) < before.size() ? before[j] : 0;
      JoyvaneDebugPrintf("i = %d, Old value: %d, New value: %d", j, old, now);
      // The difference wraps as 32-bit integers do; its magnitude is taken as a double.
      double d = fabs(static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(old) - static_cast<uint32_t>(now))));
      int32_t size = element ? element->GetElementSize() : 0;
      if (size == 1) {
        d /= kOneByteRange;
      } else if (size == 2 || size == 4) {
        d /= kWideRange;
      }
      if (d > best) {   // strictly: of two equal changes the earlier element wins
        best = d;
        *elementFound = j;
      }
    }
  }

  for (int32_t i = 0; i < n; i++) Disarm(mDevices[i], events[i]);
  delete[] events;
  delete[] oldStates;
  if (*elementFound == -1) OutputDebugStringA("Couldn't find an element that changed.  False alarm!");
  return found;
}
