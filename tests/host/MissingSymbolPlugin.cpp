// A plug-in that needs a symbol no host exports, so it cannot be loaded.
#include "sdk/PluginMain.h"

extern "C" void VqTestAbsentFunction();

extern "C" void PluginEntry() { VqTestAbsentFunction(); }
