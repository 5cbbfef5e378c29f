#include "sdk/PluginMain.h"

QUAVResolver gResolver = nullptr;

void* CallResolver(const char* name) {
  if (!gResolver) return nullptr;
  return gResolver(name);
}

void* HCallResolver(const char* name) { return CallResolver(name); }

extern "C" void QUAVPluginMain(QUAVResolver resolver) {
  gResolver = resolver;
  typedef void (*RegisterPluginVersion)(long version);
  // Looked up afresh: the announcement happens once, so it needs no cache.
  if (auto announce = reinterpret_cast<RegisterPluginVersion>(CallResolver("RegisterPluginVersion")))
    announce(kQUAVSDKVersion);
  PluginEntry();
}
