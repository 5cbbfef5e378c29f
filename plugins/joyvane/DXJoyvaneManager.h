#ifndef JOYVANE_DXJOYVANEMANAGER_H
#define JOYVANE_DXJOYVANEMANAGER_H

#include "foundation/SimpleVector.h"
#include "plugins/joyvane/JoyvaneBase.h"
#include "plugins/joyvane/platform/DirectInput8.h"

class DXJoyvaneDevice;

// The DirectInput 8 back end: creates the DirectInput object and lists the attached devices.
class DXJoyvaneManager : public JoyvaneManagerBase {
 public:
  DXJoyvaneManager();
  ~DXJoyvaneManager() override;

  int32_t GetDeviceCount() override { return static_cast<int32_t>(mDevices.size()); }
  JoyvaneDeviceBase* GetDevice(int32_t index) override;

  // Waits up to timeout seconds (> 0) for input on any listed device; returns the device that
  // reported it, or null, and stores in *elementFound the index of the element that changed most
  // (more than 0.15 of its range), or -1.
  DXJoyvaneDevice* WaitForElement(int32_t* elementFound, float timeout);

  SimpleVector<DXJoyvaneDevice*> mDevices;
  int32_t mReserved;
  IDirectInput8A* mDirectInput;

 private:
  void EnumerateDevices();
  static BOOL EnumDeviceCallback(const DIDEVICEINSTANCEA* instance, void* ref);
};

#endif
