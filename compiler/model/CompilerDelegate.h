// Whoever starts a compile hears its progress and its errors through this interface.
#ifndef VQ_COMPILER_MODEL_COMPILERDELEGATE_H
#define VQ_COMPILER_MODEL_COMPILERDELEGATE_H

#include "compiler/model/ParserError.h"
#include "foundation/string.h"

class CompilerDelegate {
 public:
  // A true answer stops the parse (the parser then returns 1).
  virtual bool CompilerFrontendProgress(int line, int total);
  // Nothing in the system sends this; a delegate that wraps another forwards it.
  virtual bool CompilerOptimizerProgress(int done, int total);
  // After each generated three-address line; a true answer stops code generation.
  virtual bool CompilerBackendProgress(int done, int total);
  // Every caller ignores the answer.
  virtual bool CompilerError(CompileError error);
  // Nothing in the system sends this; a delegate that wraps another forwards it.
  virtual void CompilerFailed(string message);

 protected:
  // Never destroyed through this interface: its owner keeps and destroys the concrete delegate.
  ~CompilerDelegate() {}
};

#endif
