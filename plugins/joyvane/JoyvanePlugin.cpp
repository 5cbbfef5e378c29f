// The script classes JoyvaneManager, JoyvaneDevice and JoyvaneElement: their records, the plug-in
// entry, and the routines the host calls. Every routine answers a missing back-end object, an
// index out of range or a missing host service with a neutral value; nothing is raised to scripts.

#include "plugins/joyvane/JoyvanePlugin.h"

#include <new>

#include "foundation/SimpleVector.h"
#include "plugins/joyvane/DXJoyvaneDevice.h"
#include "plugins/joyvane/DXJoyvaneManager.h"
#include "sdk/PluginMain.h"

namespace {

constexpr long kReadOnlyPropertyFlags = 2;
constexpr int kMaxBackEnds = 8;
// TickCount is GetTickCount() / 16, a 28-bit count that wraps: deadlines are measured as elapsed
// ticks modulo its range, and no wait may ask for more ticks than the range holds.
constexpr uint32_t kTickMask = (1u << 28) - 1;
constexpr double kTicksPerSecond = 60.0;
constexpr float kMinWaitSeconds = 0.1f;
constexpr float kPassSeconds = 0.1f;   // one shared wait per pass

struct ManagerData {
  int32_t deviceCount;
  QUAVobjectStruct** devices;   // JoyvaneDevice objects, one reference each
};
struct DeviceData {
  JoyvaneDeviceBase* device;
};
struct ElementData {
  JoyvaneElementBase* element;   // owned
};
static_assert(sizeof(ManagerData) == 8 && sizeof(DeviceData) == 4 && sizeof(ElementData) == 4,
              "instance data sizes are part of the class records");

QUAVobjectStruct* sCurrentManager = nullptr;
// Back ends live to the end of the process (their DirectInput objects with them); kept here so
// they stay reachable.
SimpleVector<JoyvaneManagerBase*>* sBackEnds = nullptr;

}  // namespace

// Routines the host calls.
void JoyvaneManagerInitializer(QUAVobjectStruct* self);
void JoyvaneManagerFinalizer(QUAVobjectStruct* self);
int32_t JoyvaneManagerDeviceCount(QUAVobjectStruct* self);
QUAVobjectStruct* JoyvaneManagerDevice(QUAVobjectStruct* self, int32_t deviceIndex);
QUAVobjectStruct* JoyvaneManagerWaitForElement(QUAVobjectStruct* self, float timeOut);
int32_t JoyvaneDeviceGetIndex(QUAVobjectStruct* self, long param);
QUAVstringStruct* JoyvaneDeviceGetName(QUAVobjectStruct* self, long param);
bool JoyvaneDeviceGetConnected(QUAVobjectStruct* self, long param);
int32_t JoyvaneDeviceGetElementCount(QUAVobjectStruct* self, long param);
QUAVobjectStruct* JoyvaneDeviceElement(QUAVobjectStruct* self, int32_t index);
QUAVstringStruct* JoyvaneElementGetName(QUAVobjectStruct* self, long param);
QUAVobjectStruct* JoyvaneElementGetDevice(QUAVobjectStruct* self, long param);
int32_t JoyvaneElementGetValue(QUAVobjectStruct* self, long param);
void JoyvaneElementFinalizer(QUAVobjectStruct* self);

namespace {

template <class F>
void* Routine(F* function) {
  return reinterpret_cast<void*>(function);
}

QUAVmethodDefinition sManagerMethods[] = {
    {Routine(JoyvaneManagerDeviceCount), 0, "DeviceCount() As Integer"},
    {Routine(JoyvaneManagerDevice), 0, "Device(deviceIndex As Integer) As JoyvaneDevice"},
    {Routine(JoyvaneManagerWaitForElement), 0, "WaitForElement(timeOut As Single) As JoyvaneElement"},
};

QUAVmethodDefinition sDeviceMethods[] = {
    {Routine(JoyvaneDeviceElement), 0, "Element(index as Integer) As JoyvaneElement"},
};

QUAVpropertyDefinition sDeviceProperties[] = {
    {"", "Index", "Integer", kReadOnlyPropertyFlags, Routine(JoyvaneDeviceGetIndex), nullptr, 0, {0, 0, 0}},
    {"", "Name", "String", kReadOnlyPropertyFlags, Routine(JoyvaneDeviceGetName), nullptr, 0, {0, 0, 0}},
    {"", "Connected", "Boolean", kReadOnlyPropertyFlags, Routine(JoyvaneDeviceGetConnected), nullptr, 0, {0, 0, 0}},
    {"", "ElementCount", "Integer", kReadOnlyPropertyFlags, Routine(JoyvaneDeviceGetElementCount), nullptr, 0,
     {0, 0, 0}},
};

QUAVpropertyDefinition sElementProperties[] = {
    {"", "Name", "String", kReadOnlyPropertyFlags, Routine(JoyvaneElementGetName), nullptr, 0, {0, 0, 0}},
    {"", "Device", "JoyvaneDevice", kReadOnlyPropertyFlags, Routine(JoyvaneElementGetDevice), nullptr, 0, {0, 0, 0}},
    {"", "Value", "Integer", kReadOnlyPropertyFlags, Routine(JoyvaneElementGetValue), nullptr, 0, {0, 0, 0}},
};

template <class T, int N>
constexpr long CountOf(T (&)[N]) {
  return N;
}

// Writable: the host writes each record's host data offset when it registers the class.
QUAVclassDefinition sElementClass = {
    kQUAVSDKVersion, "JoyvaneElement", "", sizeof(ElementData), 0, nullptr, JoyvaneElementFinalizer,
    sElementProperties, CountOf(sElementProperties), nullptr, 0, nullptr, 0, {0, 0, 0, 0, 0, 0, 0}};

QUAVclassDefinition sDeviceClass = {
    kQUAVSDKVersion, "JoyvaneDevice", "", sizeof(DeviceData), 0, nullptr, nullptr,
    sDeviceProperties, CountOf(sDeviceProperties), sDeviceMethods, CountOf(sDeviceMethods), nullptr, 0,
    {0, 0, 0, 0, 0, 0, 0}};

QUAVclassDefinition sManagerClass = {
    kQUAVSDKVersion, "JoyvaneManager", "", sizeof(ManagerData), 0, JoyvaneManagerInitializer,
    JoyvaneManagerFinalizer, nullptr, 0, sManagerMethods, CountOf(sManagerMethods), nullptr, 0,
    {0, 0, 0, 0, 0, 0, 0}};

ManagerData* ManagerOf(QUAVobjectStruct* object) {
  return object ? static_cast<ManagerData*>(QUAVGetClassData(object, &sManagerClass)) : nullptr;
}
JoyvaneDeviceBase* DeviceOf(QUAVobjectStruct* object) {
  return object ? static_cast<DeviceData*>(QUAVGetClassData(object, &sDeviceClass))->device : nullptr;
}
ElementData* ElementDataOf(QUAVobjectStruct* object) {
  return object ? static_cast<ElementData*>(QUAVGetClassData(object, &sElementClass)) : nullptr;
}

// The device object at index of a manager, locked once for the caller; nil out of range.
QUAVobjectStruct* LockedDevice(QUAVobjectStruct* manager, int32_t index) {
  ManagerData* data = ManagerOf(manager);
  if (!data || index < 0 || index >= data->deviceCount) return nullptr;
  QUAVobjectStruct* device = data->devices[index];
  QUAVLockObject(device);
  return device;
}

uint32_t TickCount() { return GetTickCount() >> 4; }

// Ticks a wait of timeOut seconds lasts: a NaN gives none (one pass), and the count stays within
// the tick range so the elapsed-ticks test can be met.
uint32_t WaitTicks(float timeOut) {
  double ticks = timeOut * kTicksPerSecond;
  if (!(ticks >= 0.0)) return 0;
  if (ticks > static_cast<double>(kTickMask)) return kTickMask;
  return static_cast<uint32_t>(ticks);
}

}  // namespace

extern "C" void PluginEntry() {
  QUAVRegisterClass(&sElementClass);
  QUAVRegisterClass(&sDeviceClass);
  QUAVRegisterClass(&sManagerClass);
}

QUAVobjectStruct* NewJoyvaneElementObject(JoyvaneElementBase* element) {
  QUAVobjectStruct* object = QUAVnewInstance("JoyvaneElement");
  if (object) ElementDataOf(object)->element = element;
  return object;
}

JoyvaneElementBase* JoyvaneElementOf(QUAVobjectStruct* object) {
  ElementData* data = ElementDataOf(object);
  return data ? data->element : nullptr;
}

void JoyvaneManagerInitializer(QUAVobjectStruct* self) {
  ManagerData* data = ManagerOf(self);
  if (!data) return;
  data->deviceCount = 0;
  data->devices = nullptr;
  // Only one manager at a time owns the devices; another stays empty for its whole life.
  if (sCurrentManager) return;
  sCurrentManager = self;

  JoyvaneManagerBase* backEnds[kMaxBackEnds];
  int backEndCount = 0;
  if (!sBackEnds) sBackEnds = new (std::nothrow) SimpleVector<JoyvaneManagerBase*>;
  if (JoyvaneManagerBase* dx = new (std::nothrow) DXJoyvaneManager) {
    // Unlisted, nothing would free it at unload: then it is not used.
    if (sBackEnds && sBackEnds->push_back(dx))
      backEnds[backEndCount++] = dx;
    else
      delete dx;
  }

  int32_t total = 0;
  for (int b = 0; b < backEndCount; b++) total += backEnds[b]->GetDeviceCount();
  data->devices = total > 0 ? new (std::nothrow) QUAVobjectStruct*[total] : nullptr;
  if (!data->devices) return;
  for (int b = 0; b < backEndCount; b++) {
    for (int32_t i = 0; i < backEnds[b]->GetDeviceCount(); i++) {
      JoyvaneDeviceBase* device = backEnds[b]->GetDevice(i);
      if (!device) continue;
      device->mIndex = data->deviceCount;
      QUAVobjectStruct* object = QUAVnewInstance("JoyvaneDevice");
      if (!object) continue;
      static_cast<DeviceData*>(QUAVGetClassData(object, &sDeviceClass))->device = device;
      data->devices[data->deviceCount++] = object;
    }
  }
}

void JoyvaneManagerFinalizer(QUAVobjectStruct* self) {
  if (self == sCurrentManager) sCurrentManager = nullptr;
  ManagerData* data = ManagerOf(self);
  if (!data) return;
  for (int32_t i = 0; i < data->deviceCount; i++) {
    DeviceData* device = static_cast<DeviceData*>(QUAVGetClassData(data->devices[i], &sDeviceClass));
    if (!device->device) continue;
    device->device->ReleaseElements();
    delete device->device;
    device->device = nullptr;   // a device object a script still holds now answers neutrally
  }
  // The array's references go with the manager: an object no script holds is freed now.
  for (int32_t i = 0; i < data->deviceCount; i++) QUAVUnlockObject(data->devices[i]);
  delete[] data->devices;
  data->devices = nullptr;
  data->deviceCount = 0;
}

int32_t JoyvaneManagerDeviceCount(QUAVobjectStruct* self) {
  ManagerData* data = ManagerOf(self);
  return data ? data->deviceCount : 0;
}

QUAVobjectStruct* JoyvaneManagerDevice(QUAVobjectStruct* self, int32_t deviceIndex) {
  return LockedDevice(self, deviceIndex);
}

QUAVobjectStruct* JoyvaneManagerWaitForElement(QUAVobjectStruct* self, float timeOut) {
  if (timeOut < kMinWaitSeconds) timeOut = kMinWaitSeconds;   // a NaN is not below: it stays
  const uint32_t ticks = WaitTicks(timeOut);
  const uint32_t start = TickCount();
  ManagerData* data = ManagerOf(self);
  QUAVobjectStruct* result = nullptr;
  do {
    int32_t pass = JoyvaneNextWaitPass();
    for (int32_t i = 0; data && i < data->deviceCount && !result; i++) {
      JoyvaneDeviceBase* device = DeviceOf(data->devices[i]);
      if (device) result = device->WaitForElement(kPassSeconds, pass);
    }
  } while (!result && ((TickCount() - start) & kTickMask) < ticks);
  return result;
}

int32_t JoyvaneDeviceGetIndex(QUAVobjectStruct* self, long) {
  JoyvaneDeviceBase* device = DeviceOf(self);
  return device ? device->mIndex : 0;
}

QUAVstringStruct* JoyvaneDeviceGetName(QUAVobjectStruct* self, long) {
  JoyvaneDeviceBase* device = DeviceOf(self);
  return device ? device->GetName() : nullptr;
}

bool JoyvaneDeviceGetConnected(QUAVobjectStruct* self, long) {
  JoyvaneDeviceBase* device = DeviceOf(self);
  return device ? device->IsConnected() : false;
}

int32_t JoyvaneDeviceGetElementCount(QUAVobjectStruct* self, long) {
  JoyvaneDeviceBase* device = DeviceOf(self);
  return device ? device->GetElementCount() : 0;
}

QUAVobjectStruct* JoyvaneDeviceElement(QUAVobjectStruct* self, int32_t index) {
  JoyvaneDeviceBase* device = DeviceOf(self);
  return device ? device->GetElement(index) : nullptr;
}

QUAVstringStruct* JoyvaneElementGetName(QUAVobjectStruct* self, long) {
  JoyvaneElementBase* element = JoyvaneElementOf(self);
  return element ? element->GetName() : nullptr;
}

QUAVobjectStruct* JoyvaneElementGetDevice(QUAVobjectStruct* self, long) {
  JoyvaneElementBase* element = JoyvaneElementOf(self);
  if (!element || !sCurrentManager) return nullptr;
  return LockedDevice(sCurrentManager, element->mDeviceIndex);
}

int32_t JoyvaneElementGetValue(QUAVobjectStruct* self, long) {
  JoyvaneElementBase* element = JoyvaneElementOf(self);
  return element ? element->GetValue() : 0;
}

void JoyvaneElementFinalizer(QUAVobjectStruct* self) {
  ElementData* data = ElementDataOf(self);
  if (!data || !data->element) return;
  delete data->element;
  data->element = nullptr;
}
