// The fold of String + String: a chain of n constant texts is joined in time and memory in
// proportion to its final text, and only the texts something reads become pooled literals.
#ifndef VQ_COMPILER_EXPRESSIONS_JOINEDTEXT_P_H
#define VQ_COMPILER_EXPRESSIONS_JOINEDTEXT_P_H

#include "compiler/model/SemBase.h"
#include "foundation/Ref.h"

// left + right, both String constants: a constant of the joined text, lying at `at`. Its text and
// encoding are those the run-time join of the two texts gives.
Ref<SemBase> FoldStringJoin(Ref<SemBase> left, Ref<SemBase> right, SourceLocation const& at);

#endif
