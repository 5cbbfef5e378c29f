// "#pragma" switches the compile context's LanguageOptions. They act per method: saved when a
// method's compilation starts (PushPragmas), restored when it ends (PopPragmas).
#ifndef VQ_COMPILER_FRONTEND_PRAGMAS_H
#define VQ_COMPILER_FRONTEND_PRAGMAS_H

#include <stdint.h>

#include "compiler/model/LanguageOptions.h"
#include "foundation/Ref.h"

class SemBase;

// The value type of the pragma table, stored as a 32-bit value.
enum pragmas : int32_t {
#define VQ_PRAGMA(name, text) kPragma##name,
#include "compiler/frontend/pragmas.def"
#undef VQ_PRAGMA
};

// "#pragma" name [value]: value is non-null only for True. Always returns null: a pragma emits no code.
Ref<SemBase> CompilePragma(Ref<SemBase> name, Ref<SemBase> value);
void PushPragmas();
void PopPragmas();
void ResetPragmas();

#endif
