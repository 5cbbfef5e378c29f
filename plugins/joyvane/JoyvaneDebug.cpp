/*
 * Both routines end in one OutputDebugStringA call on a stack buffer, so calls share no state;
 * vsnprintf cuts and terminates text past 1023 characters.
 */
#include "plugins/joyvane/JoyvaneDebug.h"

#include <stdarg.h>
#include <stdio.h>

namespace {
constexpr int kDebugLineSize = 1024;
}

void JoyvaneDebugPrintf(const char* format, ...) {
  char line[kDebugLineSize];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  OutputDebugStringA(line);
}

void JoyvaneReportFailure(const char* what, HRESULT result) {
  JoyvaneDebugPrintf("%s  Failure string is: 0x%X\n", what, static_cast<unsigned>(result));
}
