#include "plugins/joyvane/DXJoyvaneElement.h"

#include <string.h>

#include <new>

#include "plugins/joyvane/DXJoyvaneDevice.h"
#include "plugins/joyvane/JoyvaneDebug.h"
#include "sdk/PluginMain.h"

namespace {

// One state buffer for every device's reads, grown to the largest state block read so far: devices
// differ in state size and a read must never run past the buffer.
unsigned char* sDeviceStateBuffer = nullptr;
int32_t sDeviceStateBufferSize = 0;

unsigned char* StateBuffer(int32_t size) {
  if (size > sDeviceStateBufferSize) {
    unsigned char* larger = new (std::nothrow) unsigned char[size];
    if (!larger) return nullptr;
    delete[] sDeviceStateBuffer;
    sDeviceStateBuffer = larger;
    sDeviceStateBufferSize = size;
  }
  return sDeviceStateBuffer;
}

}  // namespace

DXJoyvaneElement::DXJoyvaneElement()
    : mName(nullptr),
      mValue(0),
      mElementSize(-1),
      mTypeGuid(),
      mElementType(static_cast<DWORD>(-1)),
      mByteOffset(-1),
      mOwner(nullptr) {}

DXJoyvaneElement::~DXJoyvaneElement() { delete[] mName; }

void DXJoyvaneElement::SetName(const char* text) {
  delete[] mName;
  mName = nullptr;
  if (!text) return;
  size_t n = strlen(text);
  mName = new (std::nothrow) char[n + 1];
  if (mName) memcpy(mName, text, n + 1);
}

QUAVstringStruct* DXJoyvaneElement::GetName() {
  const char* name = mName ? mName : "";
  return QUAVBuildString(name, static_cast<int>(strlen(name)));
}

int32_t DXJoyvaneElement::GetValue() {
  DXJoyvaneDevice* device = mOwner;
  if (!device) return 0;
  // An element listed before EnumObjects failed has no place in a state block: nothing to read.
  const int32_t total = device->mTotalByteSize;
  if (mByteOffset < 0 || mElementSize <= 0 || total <= 0 || mByteOffset > total - mElementSize) return 0;
  if (!device->Acquire()) return 0;
  unsigned char* state = StateBuffer(total);
  if (!state) return 0;
  memset(state, 0, total);
  HRESULT hr = device->mDevice->GetDeviceState(static_cast<DWORD>(total), state);
  if (FAILED(hr)) {
    JoyvaneDebugPrintf("Unable to get the device state.  Failure string is: 0x%X\n", static_cast<unsigned>(hr));
    return 0;
  }
  const unsigned char* p = state + mByteOffset;
  int32_t value = 0;
  switch (mElementSize) {
    case 1:
      value = p[0];
      break;
    case 2:
      value = p[0] | (p[1] << 8);
      break;
    case 4:
      value = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                   (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
      break;
    default:
      return 0;
  }
  mValue = value;
  return value;
}
