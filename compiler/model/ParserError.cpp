#include "compiler/model/ParserError.h"

#include "compiler/model/CompilerDelegate.h"
#include "compiler/model/SrcContext.h"

CompileError::CompileError(CompileErrorCode t, SourceLocation const& loc) : type(t), location(loc) {}

CompileError::CompileError(CompileErrorCode t, SourceLocation const& loc, SimpleVector<string> p)
    : type(t), location(loc), params(p) {}

SimpleVector<string> ErrorWords(string const& first) {
  SimpleVector<string> words;
  (void)words.push_back(first);
  return words;
}

SimpleVector<string> ErrorWords(string const& first, string const& second) {
  SimpleVector<string> words;
  if (words.push_back(first)) (void)words.push_back(second);
  return words;
}

void Error(CompileErrorCode code) {
  SourceLocation location;
  location.startLine = current_line();
  Error(code, location);
}

// After a refused request (error 93) the compile runs on short of what it lost: the errors that
// follow are its consequences, not the program's, and the delegate does not hear them.
void Error(CompileErrorCode code, SourceLocation const& location) {
  gContext->failed = true;
  if (gContext->delegate && !gContext->outOfMemory) gContext->delegate->CompilerError(CompileError(code, location));
}

void Error(CompileErrorCode code, SourceLocation const& location, SimpleVector<string> params) {
  gContext->failed = true;
  if (gContext->delegate && !gContext->outOfMemory)
    gContext->delegate->CompilerError(CompileError(code, location, params));
}
