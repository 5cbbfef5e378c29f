// The lexer's line, as the model tests set it.
#include "tests/model/test_current_line.h"

int gTestCurrentLine = 0;

int current_line() { return gTestCurrentLine; }
