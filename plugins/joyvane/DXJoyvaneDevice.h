#ifndef JOYVANE_DXJOYVANEDEVICE_H
#define JOYVANE_DXJOYVANEDEVICE_H

#include "foundation/SimpleVector.h"
#include "plugins/joyvane/JoyvaneBase.h"
#include "plugins/joyvane/platform/DirectInput8.h"

class DXJoyvaneManager;

// One attached DirectInput device. Belongs to the manager that listed it.
class DXJoyvaneDevice : public JoyvaneDeviceBase {
 public:
  explicit DXJoyvaneDevice(DXJoyvaneManager* owner);
  ~DXJoyvaneDevice() override;

  QUAVstringStruct* GetName() override;
  bool IsConnected() override { return mAcquired; }
  int32_t GetElementCount() override { return static_cast<int32_t>(mElements.size()); }
  QUAVobjectStruct* GetElement(int32_t index) override;
  void ReleaseElements() override;
  QUAVobjectStruct* WaitForElement(float timeout, int32_t pass) override;

  // Opens the device, sets its cooperative level and builds its data format; false when it could
  // not be opened (the device stays listed, without elements).
  bool Initialize(HWND window);
  // Makes sure the device is acquired and polled; false when it cannot be read now.
  bool Acquire();
  void SetName(const char* text);

  char* mName;
  bool mAcquired;      // from the first poll that succeeds; never reset
  bool mInitialised;
  DXJoyvaneManager* mOwner;
  SimpleVector<QUAVobjectStruct*> mElements;   // JoyvaneElement objects, one reference each
  IDirectInputDevice8A* mDevice;
  GUID mInstanceGuid;
  DWORD mDeviceType;   // low byte: DirectInput's device type number
  int32_t mTotalByteSize;   // state block size, a multiple of 4; -1 until the format is built

 private:
  void BuildDataFormat();
  static BOOL EnumObjectCallback(const DIDEVICEOBJECTINSTANCEA* object, void* ref);
};

// Starts a new pass of a script-level wait; returns its number.
int32_t JoyvaneNextWaitPass();

#endif
