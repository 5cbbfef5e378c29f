#include "foundation/VectorStuff.h"

bool VectorStuffScalarImp::ContainsOnlyLowBytes(const unsigned char* p, long n) {
  for (long i = 0; i < n; i++) {
    if (p[i] > 0x7F) return false;
  }
  return true;
}

VectorStuffImp* VectorStuff() {
  static VectorStuffScalarImp sScalar;   // trivial to destroy, so no order-of-exit trouble
  static VectorStuffImp* sSingleton = nullptr;
  if (!sSingleton) sSingleton = &sScalar;
  return sSingleton;
}
