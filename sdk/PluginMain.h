// The one door through which the host enters a plug-in: it calls QUAVPluginMain with its
// resolver, which maps a service name to the service's entry point, or nil.
#pragma once

#include "sdk/HostWrappers.h"
#include "sdk/SDKRecords.h"

// A plug-in is built with hidden visibility; what the host must find by name says so.
#define QUAV_EXPORT __attribute__((visibility("default")))

typedef void* (*QUAVResolver)(const char* name);

extern "C" {
// Stores the resolver, announces the SDK version, then calls the plug-in's PluginEntry.
QUAV_EXPORT void QUAVPluginMain(QUAVResolver resolver);

// Supplied by each plug-in: registers its classes with the host.
void PluginEntry();
}

// Nil until QUAVPluginMain stores the host's resolver; never changed afterwards.
extern QUAVResolver gResolver;

// The entry point that the host gives for name, unchanged; nil before QUAVPluginMain.
void* CallResolver(const char* name);
void* HCallResolver(const char* name);
