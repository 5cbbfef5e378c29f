// What the stand-ins for the compiler's missing routines report, so tests can tell a road that
// reached one of them.
#ifndef VQ_TESTS_PARSER_MISSING_ROUTINES_H
#define VQ_TESTS_PARSER_MISSING_ROUTINES_H

#include <string>
#include <vector>

#include "compiler/model/ParserError.h"

// Error 3 is never raised by the compiler itself: a stand-in that is reached reports it.
constexpr CompileErrorCode kErrMissingRoutine = kErrUnused3;

// Each stand-in called appends "Name@line", the lexer's current line when it ran.
std::vector<std::string>& MissingRoutineTrace();

#endif
