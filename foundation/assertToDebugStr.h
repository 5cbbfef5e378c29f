#ifndef FOUNDATION_ASSERTTODEBUGSTR_H
#define FOUNDATION_ASSERTTODEBUGSTR_H

// The assertion printer: "Assertion failed: " with first, second, " line " and the line number on
// standard output, then the process ends with a failure status.

// Texts longer than this are cut; it is the most the printed assertion holds.
constexpr int kMaxAssertionText = 1023;

[[noreturn]] void xxxxxxx_printassertion(const char* first, const char* second, int line);

#endif
