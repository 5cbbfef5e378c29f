#include "foundation/assertToDebugStr.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// The most a decimal int takes, sign included; with less room the number is left out.
constexpr int kLineNumberRoom = 9;

void AppendCut(char* text, int& length, const char* part) {
  if (!part) return;
  size_t n = strlen(part);
  size_t room = size_t(kMaxAssertionText - length);
  if (n > room) n = room;
  memcpy(text + length, part, n);
  length += int(n);
  text[length] = 0;
}

}  // namespace

void xxxxxxx_printassertion(const char* first, const char* second, int line) {
  char text[kMaxAssertionText + 1] = {0};
  int length = 0;
  AppendCut(text, length, first);
  AppendCut(text, length, second);
  AppendCut(text, length, " line ");
  if (kMaxAssertionText - length > kLineNumberRoom) {
    char number[16];
    snprintf(number, sizeof number, "%d", line);
    AppendCut(text, length, number);
  }
  printf("Assertion failed: %s\n", text);
  // A failed assertion is a failure: a zero status would tell a calling script all went well.
  exit(EXIT_FAILURE);
}
