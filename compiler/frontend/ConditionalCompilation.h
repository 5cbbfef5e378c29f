// "#if", "#elseif", "#else" and "#endif". The grammar runs each action as soon as the directive's line
// end is read, so a branch not taken is read past here, straight from the lexer, and the parser
// never sees its tokens.
#ifndef VQ_COMPILER_FRONTEND_CONDITIONALCOMPILATION_H
#define VQ_COMPILER_FRONTEND_CONDITIONALCOMPILATION_H

#include "foundation/Ref.h"

class SemBase;

void CompileConditionalIf(Ref<SemBase> condition);
void CompileConditionalElseIf(Ref<SemBase> condition);
void CompileConditionalElse();
void CompileConditionalEndIf();

// Reads tokens to the end of the branch being skipped and leaves the lexer where the parser goes on:
// before the block's "#endif" (and, unless toEndIfOnly, before its "#elseif" or after its "#else"
// line), after an "End Sub" or "End Function", or at the end of the text.
void SkipConditionallyCompiledLines(bool toEndIfOnly);

#endif
