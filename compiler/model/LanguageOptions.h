// The compile options that pragmas change: copied into the compile context at the start of a
// compile, saved at each method start and restored at its end.
#ifndef VQ_COMPILER_MODEL_LANGUAGEOPTIONS_H
#define VQ_COMPILER_MODEL_LANGUAGEOPTIONS_H

struct LanguageOptions {
  bool boundsChecking = true;
  bool backgroundTasks = true;  // every loop pass yields to the host (intrinsic 42)
  bool nilObjectChecking = true;
  bool stackOverflowChecking = true;
  bool debugCode = false;
  bool autoWaitCursorDisabled = false;
};

#endif
