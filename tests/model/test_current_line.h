#ifndef VQ_TESTS_MODEL_TEST_CURRENT_LINE_H
#define VQ_TESTS_MODEL_TEST_CURRENT_LINE_H

#include "compiler/frontend/lexer.h"

// The line current_line() answers: the lexer's record of the line of the token scanned last.
inline void SetCurrentLine(int line) { sState.tokenLine = line; }

#endif
