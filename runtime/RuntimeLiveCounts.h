#ifndef RUNTIME_RUNTIMELIVECOUNTS_H
#define RUNTIME_RUNTIMELIVECOUNTS_H

#include <stdint.h>

#include "runtime/RuntimeExport.h"

// The string storages this library's copy of the foundation made and has not freed; a host adds
// its own copy's count (they free each other's strings) to check that a run left nothing behind.
VQ_RUNTIME_EXPORT int32_t CountLiveStringStorages();
// The array records made and not yet freed; every array of a run, the host's included, comes from
// this library.
VQ_RUNTIME_EXPORT int32_t CountLiveArrays();

#endif
