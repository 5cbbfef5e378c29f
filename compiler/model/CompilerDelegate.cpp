/*
 * Default answers for a compile's listener: a delegate that overrides nothing lets the work go on
 * and drops each message.
 */
#include "compiler/model/CompilerDelegate.h"

bool CompilerDelegate::CompilerFrontendProgress(int, int) { return false; }
bool CompilerDelegate::CompilerOptimizerProgress(int, int) { return false; }
bool CompilerDelegate::CompilerBackendProgress(int, int) { return false; }
bool CompilerDelegate::CompilerError(CompileError) { return false; }
void CompilerDelegate::CompilerFailed(string) {}
