#ifndef JOYVANE_JOYVANEBASE_H
#define JOYVANE_JOYVANEBASE_H

// The back end the script classes work on: a manager that lists devices, a device that lists
// its elements, an element that reads one value. DirectInput 8 is the one implementation.

#include <stdint.h>

#include "sdk/SDKRecords.h"

class JoyvaneElementBase {
 public:
  virtual ~JoyvaneElementBase() {}
  virtual QUAVstringStruct* GetName() = 0;   // a new host string, the caller's
  virtual int32_t GetValue() = 0;            // read now

  int32_t mDeviceIndex = 0;   // the owning device's position in its manager
};

class JoyvaneDeviceBase {
 public:
  virtual ~JoyvaneDeviceBase() {}
  virtual QUAVstringStruct* GetName() = 0;
  virtual bool IsConnected() { return true; }
  virtual int32_t GetElementCount() = 0;
  // The element object at index, locked once for the caller; nil out of range.
  virtual QUAVobjectStruct* GetElement(int32_t index) = 0;
  // Unlocks the element objects the device lists.
  virtual void ReleaseElements() {}
  // One pass of a script-level wait: the element that changed on this device, or nil.
  virtual QUAVobjectStruct* WaitForElement(float timeout, int32_t pass) = 0;

  int32_t mIndex = 0;   // position in the script manager's device array, set by the script layer
};

class JoyvaneManagerBase {
 public:
  virtual ~JoyvaneManagerBase() {}
  virtual int32_t GetDeviceCount() = 0;
  virtual JoyvaneDeviceBase* GetDevice(int32_t index) = 0;
};

#endif
