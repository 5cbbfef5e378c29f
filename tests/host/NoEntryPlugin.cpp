// A library that is no plug-in: it lacks QUAVPluginMain.
extern "C" __attribute__((visibility("default"))) int VqTestNotAPlugin() { return 1; }
