#ifndef JOYVANE_DXJOYVANEELEMENT_H
#define JOYVANE_DXJOYVANEELEMENT_H

#include "plugins/joyvane/JoyvaneBase.h"
#include "plugins/joyvane/platform/DirectInput8.h"

class DXJoyvaneDevice;

// One axis, slider, button or key of a DirectInput device. Owned by its JoyvaneElement object.
class DXJoyvaneElement : public JoyvaneElementBase {
 public:
  DXJoyvaneElement();
  ~DXJoyvaneElement() override;

  QUAVstringStruct* GetName() override;
  // Reads the owning device's state now; 0 when it cannot be read.
  int32_t GetValue() override;
  void SetName(const char* text);

  int32_t GetElementSize() const { return mElementSize; }
  DWORD GetElementType() const { return mElementType; }
  int32_t GetByteOffset() const { return mByteOffset; }

  char* mName;
  int32_t mValue;         // the value last read
  int32_t mElementSize;   // bytes in the state block: 4 axis or slider, 1 button or key; -1 unset
  GUID mTypeGuid;
  DWORD mElementType;     // DirectInput's object type word (with the instance number); -1 unset
  int32_t mByteOffset;    // place in the state block; -1 until the data format is built
  DXJoyvaneDevice* mOwner;   // null once the device has let its elements go
};

#endif
