// Compile errors are numbers with a location, reported without throwing: the reporter marks the
// compile as failed, tells the delegate, and the caller goes on with a placeholder result.
#ifndef VQ_COMPILER_MODEL_PARSERERROR_H
#define VQ_COMPILER_MODEL_PARSERERROR_H

#include <stdint.h>

#include "compiler/model/datatypes.h"
#include "foundation/SimpleVector.h"
#include "foundation/string.h"

enum CompileErrorCode : int32_t {
  kNoCompileError = 0,  // callers that decide a code start here
#define COMPILE_ERROR(number, name, meaning) kErr##name = number,
#include "compiler/model/errors.def"
#undef COMPILE_ERROR
};

class CompileError {
 public:
  CompileError(CompileErrorCode type, SourceLocation const& location);
  CompileError(CompileErrorCode type, SourceLocation const& location, SimpleVector<string> params);

  CompileErrorCode Type() const { return type; }
  SourceLocation const& Location() const { return location; }
  // Words that belong to the error (type names, modifiers); nothing in the system reads them.
  SimpleVector<string> const& Params() const { return params; }

 private:
  CompileErrorCode type;
  SourceLocation location;
  SimpleVector<string> params;
};

// The words of an error as far as the heap gives them: nothing reads them, and a refused word has
// failed the compile through the refusal hook.
SimpleVector<string> ErrorWords(string const& first);
SimpleVector<string> ErrorWords(string const& first, string const& second);

// At the lexer's current line: {current_line(), -1, -1, -1}.
void Error(CompileErrorCode code);
void Error(CompileErrorCode code, SourceLocation const& location);
void Error(CompileErrorCode code, SourceLocation const& location, SimpleVector<string> params);

#endif
