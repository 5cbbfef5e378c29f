/*
 * Reads host string handles without changing them; the accessors answer nil with a neutral value,
 * and the four-byte code is built from Length and CString.
 */
#include "sdk/SDKRecords.h"

#include <string.h>

namespace {
const unsigned char kEmptyPString[1] = {0};
}

int QUAVstringStruct::Length(const QUAVstringStruct* s) { return s ? s->length : 0; }

const char* QUAVstringStruct::CString(const QUAVstringStruct* s) {
  if (!s || !s->buffer) return "";
  return reinterpret_cast<const char*>(s->buffer + 1);
}

const unsigned char* QUAVstringStruct::PString(const QUAVstringStruct* s) {
  if (!s || !s->buffer) return kEmptyPString;
  return s->buffer;
}

unsigned long QUAVstringToOSType(const QUAVstringStruct* s) {
  unsigned char code[4] = {' ', ' ', ' ', ' '};
  int length = QUAVstringStruct::Length(s);
  // "ab" gives a, b and two blanks; nil copies nothing and leaves four blanks.
  memcpy(code, QUAVstringStruct::CString(s), length < 4 ? (length > 0 ? length : 0) : 4);
  unsigned long word;
  memcpy(&word, code, sizeof word);
  return word;
}
