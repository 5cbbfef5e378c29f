// One wrapper per host service. A wrapper looks its service up by name on first use, keeps the
// entry point, and from then on calls the host with its own arguments; a host without the service
// gets the neutral result (nothing, 0, nil, false, 0.0) and is asked again on the next call.
#pragma once

#include "sdk/SDKRecords.h"

#define QUAV_WRAPPER_DECLARE(result, name, entry, params, args) result name params;
#define QUAV_WRAPPER_NOTHING QUAV_WRAPPER_DECLARE
#define QUAV_WRAPPER_VALUE QUAV_WRAPPER_DECLARE
#define QUAV_WRAPPER_BOOLEAN QUAV_WRAPPER_DECLARE
#define QUAV_WRAPPER_DOUBLE QUAV_WRAPPER_DECLARE
#define QUAV_WRAPPER_SPECIAL QUAV_WRAPPER_DECLARE
#include "sdk/HostWrappers.def"
#undef QUAV_WRAPPER_NOTHING
#undef QUAV_WRAPPER_VALUE
#undef QUAV_WRAPPER_BOOLEAN
#undef QUAV_WRAPPER_DOUBLE
#undef QUAV_WRAPPER_SPECIAL
#undef QUAV_WRAPPER_DECLARE
