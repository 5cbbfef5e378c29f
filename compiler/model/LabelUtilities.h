// Labels are the pool's Integer literals of their numbers. Jumps whose target is not placed yet
// aim at a placeholder number and are redirected once the target exists.
#ifndef VQ_COMPILER_MODEL_LABELUTILITIES_H
#define VQ_COMPILER_MODEL_LABELUTILITIES_H

#include "compiler/model/InterRep.h"

// The next label number of gContext, as gContext's Integer literal of that number.
TacAddr const* NewLabel();

// Every Jump of the block whose target's value is the given number now aims at the replacement.
// Conditional jumps and handlers are never written against the placeholders and are left alone.
void PatchLabels(TacBlock& block, long target, TacAddr const* replacement);
void PatchExitLabels(TacBlock& block, TacAddr const* replacement);
void PatchReturnLabels(TacBlock& block, TacAddr const* replacement);

#endif
