// The smallest host program, shaped like the runner: it loads the test plug-in, makes an object,
// calls a method that binds an export of this executable, and says what it saw. Its exports are
// checked too, since a host executable exports the three functions and nothing else.
#include <stdio.h>
#include <string.h>

#include "host/Host.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s plugin\n", argv[0]);
    return 2;
  }
  string error;
  if (!vqhost::LoadPlugin(argv[1], &error)) {
    fprintf(stderr, "%s\n", error.CString());
    return 1;
  }
  QUAVobjectStruct* widget = vqhost::NewInstance("TestWidget");
  auto encode = reinterpret_cast<QUAVstringStruct* (*)(QUAVobjectStruct*, long)>(
      vqhost::FindMethod(widget, "Encode"));
  if (!encode) return 1;
  string text;
  text.AdoptReference(reinterpret_cast<stringStorage*>(encode(widget, 0xE9)));
  vqhost::UnlockObject(widget);
  bool ok = strcmp(text.CString(), "\xC3\xA9") == 0 && vqhost::LiveObjectCount() == 0;
  printf("%s\n", ok ? "smoke host: ok" : "smoke host: wrong answer");
  return ok ? 0 : 1;
}
