#ifndef RUNTIME_HANDLERSITES_H
#define RUNTIME_HANDLERSITES_H

// The places in generated code where the handler search stops. The code generator writes each
// kind's bytes and records where, the linker registers the records, and the runtime checks them
// against the bytes and searches them: all of it from the one table of kinds.

#include <stdint.h>

enum HandlerSiteKind : uint32_t {
#define HANDLER_SITE_KIND(name, marker, size) kSite##name,
#include "runtime/HandlerSiteKinds.def"
#undef HANDLER_SITE_KIND
  kSiteKindCount
};

// kHandlerBlockMarker and kHandlerBlockSize, kTryBeginMarker and kTryBeginSize, and so on.
#define HANDLER_SITE_KIND(name, marker, size) \
  constexpr uint32_t k##name##Marker = marker;   \
  constexpr int k##name##Size = size;
#include "runtime/HandlerSiteKinds.def"
#undef HANDLER_SITE_KIND

// The same, by kind.
constexpr uint32_t kSiteMarkers[kSiteKindCount] = {
#define HANDLER_SITE_KIND(name, marker, size) marker,
#include "runtime/HandlerSiteKinds.def"
#undef HANDLER_SITE_KIND
};
constexpr int kSiteSizes[kSiteKindCount] = {
#define HANDLER_SITE_KIND(name, marker, size) size,
#include "runtime/HandlerSiteKinds.def"
#undef HANDLER_SITE_KIND
};

#endif
