// What the host's own files share beyond the public header.
#pragma once

#include "host/Host.h"

namespace vqhost {

// The heap refused the host a request (MemoryRefused). The foundation's refusal hook counts every
// refusal of the host's copy, so a step compares the count to learn whether it met one.
void NoteMemoryRefused();
unsigned long MemoryRefusals();

// The C text as a string; false when it was refused.
bool TextOf(const char* text, string* out);

// The plug-in whose QUAVPluginMain is running, nil outside a load.
Plugin* LoadingPlugin();

void RaiseException(QUAVobjectStruct* exception);
void* EventHandler(QUAVobjectStruct* object, long eventId);

// Introspection: a class's members as the engine asks for them. Host accessors are answered as
// functions of the host, so every accessor handed out can be called.
unsigned long MethodCount(const HostClass* cls);
bool MethodAt(const HostClass* cls, unsigned long index, void** function, string* declaration);
unsigned long PropertyCount(const HostClass* cls);
bool PropertyAt(const HostClass* cls, unsigned long index, void** getter, void** setter, long* param,
                string* declaration);

}  // namespace vqhost
