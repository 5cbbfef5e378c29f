/*
 * Makes labels as pooled literals and redirects placeholder jumps in place. A patch swaps the
 * jump's operand pointer and leaves the shared placeholder literal as it is, so unpatched jumps in
 * other blocks keep their meaning.
 */
#include "compiler/model/LabelUtilities.h"

#include "compiler/model/SrcContext.h"

TacAddr const* NewLabel() { return gContext->GetLiteral(gContext->NewLabel()); }

void PatchLabels(TacBlock& block, long target, TacAddr const* replacement) {
  for (TacLine* line = block.first; line; line = line->next) {
    // A non-constant target reads as 0 and so never matches the negative placeholders.
    if (line->opcode == Jump && line->c->GetValue().GetSInt32() == target) line->c = replacement;
  }
}

void PatchExitLabels(TacBlock& block, TacAddr const* replacement) {
  PatchLabels(block, kUnresolvedExitTarget, replacement);
}

void PatchReturnLabels(TacBlock& block, TacAddr const* replacement) {
  PatchLabels(block, kFunctionReturnTarget, replacement);
}
