#ifndef JOYVANE_JOYVANEDEBUG_H
#define JOYVANE_JOYVANEDEBUG_H

// Platform failures go to the debugger output and nowhere else: scripts only see neutral values.

#include "plugins/joyvane/platform/Win32Services.h"

// One line built into a buffer of kDebugLineSize bytes (longer text is cut, never overrun).
void JoyvaneDebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "<what>  Failure string is: 0x<result>\n", with the result in upper-case hexadecimal.
void JoyvaneReportFailure(const char* what, HRESULT result);

#endif
