// Loading a plug-in: dlopen, its entry point, and start-up with our resolver.
#include <dlfcn.h>
#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include "host/HostBuiltins.h"
#include "host/Host_p.h"
#include "sdk/PluginMain.h"

namespace vqhost {
namespace {

Plugin* sLoading = nullptr;
SimpleVector<Plugin*> sPlugins;

void Fail(string* error, const char* path, const char* what, const char* detail) {
  if (!error) return;
  *error = string("cannot load plug-in ") + string(path) + string(": ") + string(what);
  if (detail && *detail) *error += string(": ") + string(detail);
}

}  // namespace

Plugin* LoadingPlugin() { return sLoading; }

void* FindPluginSymbol(const char* name) {
  if (!name) return nullptr;
  for (unsigned long i = 0; i < sPlugins.size(); i++)
    if (void* symbol = dlsym(sPlugins[i]->handle, name)) return symbol;
  return nullptr;
}

Plugin* LoadPlugin(const char* path, string* error) {
  if (!path || !*path) {
    if (error) *error = string("cannot load plug-in: no path given");
    return nullptr;
  }
  // dlopen's own message for a missing file names every place it searched; say it plainly.
  struct stat info;
  if (strchr(path, '/') && stat(path, &info) != 0) {
    Fail(error, path, "no such file", strerror(errno));
    return nullptr;
  }
  // RTLD_NOW: a symbol the plug-in needs and the host lacks fails here, not in the middle of a call.
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    Fail(error, path, "the library does not load", reason);
    return nullptr;
  }
  for (unsigned long i = 0; i < sPlugins.size(); i++) {
    if (sPlugins[i]->handle == handle) {
      dlclose(handle);  // the count dlopen added; the plug-in stays loaded
      return sPlugins[i];
    }
  }
  auto entry = reinterpret_cast<void (*)(QUAVResolver)>(dlsym(handle, "QUAVPluginMain"));
  if (!entry) {
    dlclose(handle);
    Fail(error, path, "it has no entry point QUAVPluginMain", nullptr);
    return nullptr;
  }
  // Not started without its record: the host would not know the classes it registers.
  Plugin* plugin = NewNoted<Plugin>();
  if (!plugin || !TextOf(path, &plugin->path) || !sPlugins.push_back(plugin)) {
    delete plugin;
    dlclose(handle);
    Fail(error, path, "no memory", nullptr);
    return nullptr;
  }
  plugin->handle = handle;
  plugin->versionAnnouncements = 0;
  plugin->sdkVersion = 0;
  BindEngineRoutines();
  // The plug-in stays loaded for the life of the process: the host keeps pointers into its records.
  Plugin* outer = sLoading;
  sLoading = plugin;
  entry(&Resolve);
  sLoading = outer;
  return plugin;
}

}  // namespace vqhost
