// What the parser tests' fixture needs from their stand-ins file, which the statement tests do
// not link: every routine the grammar calls is in vqcompiler.
#include <string>
#include <vector>

#include "tests/parser/missing_routines.h"

// The parser fixture clears it before each parse; nothing here adds to it.
std::vector<std::string>& MissingRoutineTrace() {
  static std::vector<std::string> trace;
  return trace;
}
