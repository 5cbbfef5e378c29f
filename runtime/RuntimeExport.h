#ifndef RUNTIME_RUNTIMEEXPORT_H
#define RUNTIME_RUNTIMEEXPORT_H

// Generated code, the engine's function table and the host reach the runtime by plain symbol
// names; the plug-in that links this library hides everything else, so each entry point carries
// default visibility itself.
#define VQ_RUNTIME_EXPORT extern "C" __attribute__((visibility("default")))

#endif
