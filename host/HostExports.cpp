// The three functions the executable exports to plug-ins (sdk/HostExports.h).
#include "sdk/HostExports.h"

#include <stdio.h>

#include "host/Host.h"

namespace {
int sAlerts = 0;
constexpr unsigned long kReplacementCharacter = 0xFFFD;
constexpr unsigned long kLastCodePoint = 0x10FFFF;
}  // namespace

extern "C" int UTF8Encode(unsigned long code, char* buffer) {
  if (!buffer) return 0;
  if (code > kLastCodePoint) code = kReplacementCharacter;
  unsigned char* out = reinterpret_cast<unsigned char*>(buffer);
  int n;
  if (code < 0x80) {
    out[0] = static_cast<unsigned char>(code);
    n = 1;
  } else if (code < 0x800) {
    out[0] = static_cast<unsigned char>(0xC0 | (code >> 6));
    out[1] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    n = 2;
  } else if (code < 0x10000) {
    out[0] = static_cast<unsigned char>(0xE0 | (code >> 12));
    out[1] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    n = 3;
  } else {
    out[0] = static_cast<unsigned char>(0xF0 | (code >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    n = 4;
  }
  out[n] = 0;
  return n;
}

extern "C" void AdvanceUTF8(const char** position, const char* end, int count) {
  if (!position || !*position) return;
  const char* p = *position;
  for (; count > 0 && p < end; count--) {
    p++;
    while (p < end && (static_cast<unsigned char>(*p) & 0xC0) == 0x80) p++;
  }
  *position = p;
}

extern "C" void DisplayRuntimeErrorAlert(int kind, short code, const char* file, int line,
                                         const char* expression, const char* message) {
  sAlerts++;
  fprintf(stderr, "vqhost alert %d: error %d at %s:%d: %s%s%s\n", kind, code, file ? file : "?",
          line, expression ? expression : "", message ? " " : "", message ? message : "");
}

namespace vqhost {
int AlertCount() { return sAlerts; }
}  // namespace vqhost
