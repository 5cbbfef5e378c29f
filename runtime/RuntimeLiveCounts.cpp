#include "runtime/RuntimeLiveCounts.h"

#include "foundation/string.h"

int32_t CountLiveStringStorages() { return static_cast<int32_t>(stringStorage::LiveCount()); }
