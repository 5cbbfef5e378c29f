// Three functions that the host executable exports by their plain names and that a plug-in binds
// when it is loaded. The executable exports nothing else, so its own routines never capture a
// plug-in's symbols of the same name.
#pragma once

#define VQ_HOST_EXPORT __attribute__((visibility("default")))

extern "C" {
// Writes the UTF-8 bytes of a code point and a NUL into a buffer of at least 16 bytes; returns
// the byte count, NUL not counted. A code point beyond U+10FFFF is written as U+FFFD.
VQ_HOST_EXPORT int UTF8Encode(unsigned long codePoint, char* buffer);

// Moves *position forward by count UTF-8 characters, to the first byte of the next one, never
// past end.
VQ_HOST_EXPORT void AdvanceUTF8(const char** position, const char* end, int count);

// The host's alert for a run-time fault that a plug-in's own checks found.
VQ_HOST_EXPORT void DisplayRuntimeErrorAlert(int kind, short code, const char* file, int line,
                                             const char* expression, const char* message);
}
