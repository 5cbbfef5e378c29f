#include "plugins/joyvane/DXJoyvaneDevice.h"

#include <string.h>

#include <new>

#include "plugins/joyvane/DXJoyvaneElement.h"
#include "plugins/joyvane/DXJoyvaneGuids.h"
#include "plugins/joyvane/DXJoyvaneManager.h"
#include "plugins/joyvane/JoyvaneDebug.h"
#include "plugins/joyvane/JoyvanePlugin.h"
#include "sdk/PluginMain.h"

namespace {

constexpr DWORD kCooperativeLevel = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;   // others keep their access
constexpr DWORD kDeadZone = 1000;   // ten-thousandths of the axis range: 10 %
constexpr DWORD kMouseDeviceType = DI8DEVTYPE_MOUSE;
// A device that keeps answering DIERR_INPUTLOST, or whose poll keeps failing right after a
// successful acquire, would otherwise hold the host's thread for ever.
constexpr int kMaxInputLostRetries = 8;
constexpr int kMaxAcquireRounds = 4;

// Elements by type GUID: axes and sliders read 4 bytes, buttons and keys 1; anything else is
// not kept.
constexpr DXGuidSlot kFourByteGuids[] = {kGuidXAxis,  kGuidYAxis,  kGuidZAxis, kGuidRxAxis,
                                         kGuidRyAxis, kGuidRzAxis, kGuidSlider};
constexpr DXGuidSlot kOneByteGuids[] = {kGuidButton, kGuidKey};
// The order in which a data format entry finds its GUID in the table; GUID_Unknown otherwise.
constexpr DXGuidSlot kFormatGuidOrder[] = {kGuidXAxis,  kGuidYAxis,  kGuidZAxis,  kGuidRxAxis, kGuidRyAxis,
                                           kGuidRzAxis, kGuidSlider, kGuidButton, kGuidKey,    kGuidPOV};

int32_t ElementSizeOf(const GUID& type) {
  for (DXGuidSlot slot : kFourByteGuids)
    if (IsEqualGUID(type, gDirectInputGuids[slot])) return 4;
  for (DXGuidSlot slot : kOneByteGuids)
    if (IsEqualGUID(type, gDirectInputGuids[slot])) return 1;
  return 0;
}

const GUID* FormatGuidOf(const GUID& type) {
  for (DXGuidSlot slot : kFormatGuidOrder)
    if (IsEqualGUID(type, gDirectInputGuids[slot])) return &gDirectInputGuids[slot];
  return &gDirectInputGuids[kGuidUnknown];
}

DXJoyvaneElement* BackEndElement(QUAVobjectStruct* object) {
  // A device lists only elements it made itself.
  return static_cast<DXJoyvaneElement*>(JoyvaneElementOf(object));
}

// The shared wait: which pass it last ran for, and what it found.
int32_t sWaitPass = 0;
int32_t sLastWaitPass = 0;
DXJoyvaneDevice* sLastWaitDevice = nullptr;
int32_t sLastWaitIndex = -1;

}  // namespace

int32_t JoyvaneNextWaitPass() { return ++sWaitPass; }

DXJoyvaneDevice::DXJoyvaneDevice(DXJoyvaneManager* owner)
    : mName(nullptr),
      mAcquired(false),
      mInitialised(false),
      mOwner(owner),
      mDevice(nullptr),
      mInstanceGuid(),
      mDeviceType(0),
      mTotalByteSize(-1) {}

DXJoyvaneDevice::~DXJoyvaneDevice() {
  delete[] mName;
  if (mDevice) {
    mDevice->Unacquire();
    mDevice->SetEventNotification(nullptr);
    mDevice->Release();
    mDevice = nullptr;
  }
  mElements.deleteAll();   // the objects were unlocked by ReleaseElements
}

void DXJoyvaneDevice::SetName(const char* text) {
  delete[] mName;
  mName = nullptr;
  if (!text) return;
  size_t n = strlen(text);
  mName = new (std::nothrow) char[n + 1];
  if (mName) memcpy(mName, text, n + 1);
}

QUAVstringStruct* DXJoyvaneDevice::GetName() {
  const char* name = mName ? mName : "";
  return QUAVBuildString(name, static_cast<int>(strlen(name)));
}

QUAVobjectStruct* DXJoyvaneDevice::GetElement(int32_t index) {
  if (index < 0 || index >= GetElementCount()) return nullptr;
  QUAVobjectStruct* object = mElements[index];
  if (object) QUAVLockObject(object);
  return object;
}

void DXJoyvaneDevice::ReleaseElements() {
  for (unsigned long i = 0; i < mElements.size(); i++) {
    QUAVobjectStruct* object = mElements[i];
    if (!object) continue;
    // A script may keep the element object; it must not reach this device once it is gone.
    if (DXJoyvaneElement* element = BackEndElement(object)) element->mOwner = nullptr;
    QUAVUnlockObject(object);
    mElements[i] = nullptr;
  }
}

bool DXJoyvaneDevice::Initialize(HWND window) {
  if (!mOwner || !mOwner->mDirectInput) return false;
  HRESULT hr = mOwner->mDirectInput->CreateDevice(mInstanceGuid, &mDevice, nullptr);
  if (FAILED(hr)) {
    mDevice = nullptr;
    JoyvaneReportFailure("Could not create the device", hr);
    return false;
  }
  hr = mDevice->SetCooperativeLevel(window, kCooperativeLevel);
  if (FAILED(hr)) {
    JoyvaneReportFailure("Could not set the cooperative level for the device", hr);
    return false;
  }
  BuildDataFormat();
  mInitialised = true;
  return true;
}

BOOL DXJoyvaneDevice::EnumObjectCallback(const DIDEVICEOBJECTINSTANCEA* object, void* ref) {
  DXJoyvaneDevice* self = static_cast<DXJoyvaneDevice*>(ref);
  int32_t size = ElementSizeOf(object->guidType);
  if (size == 0) return DIENUM_CONTINUE;   // a point-of-view hat or an unknown object
  DXJoyvaneElement* element = new (std::nothrow) DXJoyvaneElement;
  if (!element) return DIENUM_CONTINUE;
  element->mDeviceIndex = self->mIndex;
  element->SetName(object->tszName);
  element->mTypeGuid = object->guidType;
  element->mElementType = object->dwType;
  element->mOwner = self;
  element->mElementSize = size;
  QUAVobjectStruct* wrapper = NewJoyvaneElementObject(element);
  if (!wrapper) {
    delete element;
    return DIENUM_CONTINUE;
  }
  if (!self->mElements.push_back(wrapper)) QUAVUnlockObject(wrapper);   // no room: its finalizer frees it
  return DIENUM_CONTINUE;
}

void DXJoyvaneDevice::BuildDataFormat() {
  HRESULT hr = mDevice->EnumObjects(EnumObjectCallback, this, DIDFT_ALL);
  if (FAILED(hr)) {
    JoyvaneReportFailure("Could not enumerate the objects on the device", hr);
    return;
  }
  const int32_t count = GetElementCount();
  int32_t total = 0;
  for (int32_t j = 0; j < count; j++) {
    DXJoyvaneElement* element = BackEndElement(mElements[j]);
    if (!element) return;   // cannot happen: the callback listed only objects holding their element
    total += element->mElementSize;
  }
  total = total + 4 - total % 4;   // a multiple of 4 already still gains 4
  mTotalByteSize = total;

  DIOBJECTDATAFORMAT* objects = new (std::nothrow) DIOBJECTDATAFORMAT[count > 0 ? count : 1];
  if (!objects) return;
  int32_t offset = 0;
  for (int32_t j = 0; j < count; j++) {
    DXJoyvaneElement* element = BackEndElement(mElements[j]);
    objects[j].pguid = FormatGuidOf(element->mTypeGuid);
    objects[j].dwOfs = static_cast<DWORD>(offset);
    objects[j].dwType = element->mElementType;
    objects[j].dwFlags = 0;
    element->mByteOffset = offset;
    offset += element->mElementSize;   // packed in list order, no alignment
  }
  DIDATAFORMAT format;
  format.dwSize = sizeof(DIDATAFORMAT);
  format.dwObjSize = sizeof(DIOBJECTDATAFORMAT);
  format.dwFlags = (mDeviceType & 0xFF) == kMouseDeviceType ? DIDF_RELAXIS : DIDF_ABSAXIS;
  format.dwDataSize = static_cast<DWORD>(total);
  format.dwNumObjs = static_cast<DWORD>(count);
  format.rgodf = objects;
  hr = mDevice->SetDataFormat(&format);
  delete[] objects;   // DirectInput keeps its own copy
  if (FAILED(hr)) {
    JoyvaneReportFailure("Could not set the format for the device", hr);
    return;
  }

  DIPROPDWORD deadZone;
  deadZone.diph.dwSize = sizeof(DIPROPDWORD);
  deadZone.diph.dwHeaderSize = sizeof(DIPROPHEADER);
  deadZone.diph.dwObj = 0;
  deadZone.diph.dwHow = DIPH_DEVICE;
  deadZone.dwData = kDeadZone;
  hr = mDevice->SetProperty(DIPROP_DEADZONE, &deadZone.diph);
  if (FAILED(hr)) JoyvaneReportFailure("Could not set the dead zone for the device", hr);
}

bool DXJoyvaneDevice::Acquire() {
  if (!mDevice) return false;   // never opened: nothing to acquire
  HRESULT hr = mDevice->Poll();
  for (int round = 0;; round++) {
    if (SUCCEEDED(hr)) {
      mAcquired = true;
      return true;
    }
    if (round == kMaxAcquireRounds) break;
    HRESULT acquired;
    int lost = 0;
    do {
      acquired = mDevice->Acquire();
    } while (acquired == DIERR_INPUTLOST && ++lost < kMaxInputLostRetries);
    if (acquired == DIERR_OTHERAPPHASPRIO) return false;
    if (FAILED(acquired)) {
      hr = acquired;
      break;
    }
    hr = mDevice->Poll();
  }
  JoyvaneDebugPrintf("Failed to acquire the device.  Failure string is: 0x%X\n", static_cast<unsigned>(hr));
  return false;
}

QUAVobjectStruct* DXJoyvaneDevice::WaitForElement(float timeout, int32_t pass) {
  // Within one pass only the first device asked runs the shared wait, which covers every device
  // of the manager; the others compare themselves with its outcome.
  if (pass != sLastWaitPass) {
    if (!mOwner) return nullptr;
    sLastWaitPass = pass;
    sLastWaitDevice = mOwner->WaitForElement(&sLastWaitIndex, timeout);
  }
  if (this == sLastWaitDevice && sLastWaitIndex != -1) return GetElement(sLastWaitIndex);
  return nullptr;
}
