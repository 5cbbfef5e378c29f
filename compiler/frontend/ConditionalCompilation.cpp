// The compile context keeps one stack entry per open block (conditionalStack, innermost last), true
// once a branch of that block has been compiled, and the number of open blocks (conditionalDepth).
#include "compiler/frontend/ConditionalCompilation.h"

#include "compiler/frontend/lexer.h"
#include "compiler/model/ParserError.h"
#include "compiler/model/SrcContext.h"

namespace {

// Reports 46 for a condition that is not a constant and 45 for one without a type (both when both
// hold); true when the condition was accepted.
bool AcceptCondition(Ref<SemBase> condition) {
  bool accepted = true;
  if (!condition || !condition->IsConstant()) {
    Error(kErrConditionalNotConstant);
    accepted = false;
  }
  if (!condition || condition->GetType().GetMainType() == NullType) {
    Error(kErrConditionalWithoutValue);
    accepted = false;
  }
  return accepted;
}

// The first 32-bit word of the constant: the value of a Boolean, Integer or Color constant.
bool ConditionIsTrue(Ref<SemBase> condition) {
  return condition->GetValue().GetSInt32() != 0;
}

}  // namespace

void CompileConditionalIf(Ref<SemBase> condition) {
  gContext->conditionalDepth++;
  if (!AcceptCondition(condition)) {
    // The lines after a rejected "#if" are compiled, so it counts as a block whose branch was taken:
    // the stack keeps one entry per open block, and this block's "#elseif" and "#endif" find their
    // own entry rather than another block's.
    // Refused, the block has no entry and its #endif pops another's: the compile has failed.
    (void)gContext->conditionalStack.push_back(true);
    return;
  }
  bool taken = ConditionIsTrue(condition);
  (void)gContext->conditionalStack.push_back(taken);  // refused as above
  if (!taken) SkipConditionallyCompiledLines(false);
}

void CompileConditionalElseIf(Ref<SemBase> condition) {
  SrcContext* context = gContext;
  if (context->conditionalDepth <= 0) {
    Error(kErrConditionalElseWithoutIf);
    return;
  }
  if (!AcceptCondition(condition)) return;
  if (context->conditionalStack.size() == 0) return;  // not reached: every open block has its entry
  int last = context->conditionalStack.size() - 1;
  if (context->conditionalStack[last]) {
    SkipConditionallyCompiledLines(true);
  } else if (!ConditionIsTrue(condition)) {
    SkipConditionallyCompiledLines(false);
  } else {
    context->conditionalStack[last] = true;
  }
}

// The parser meets an "#else" only at the end of a branch it compiled (the skip consumes every other
// one), so the "#else" branch is skipped.
void CompileConditionalElse() {
  if (gContext->conditionalDepth <= 0) {
    Error(kErrConditionalElseWithoutIf);
    return;
  }
  SkipConditionallyCompiledLines(false);
}

void CompileConditionalEndIf() {
  SrcContext* context = gContext;
  if (context->conditionalStack.size() > 0) context->conditionalStack.pop_back();
  if (context->conditionalDepth >= 1)
    context->conditionalDepth--;
  else
    Error(kErrConditionalEndIfWithoutIf);
}

void SkipConditionallyCompiledLines(bool toEndIfOnly) {
  int nesting = 0;
  bool afterEnd = false;
  for (;;) {
    LexerState mark = sState;
    int t = GetToken();
    if (afterEnd && (t == Token::SUB || t == Token::FUNCTION)) return;
    afterEnd = t == Token::END;
    switch (t) {
      case kEndOfText:
        return;
      case Token::HASH_IF:
        nesting++;
        break;
      case Token::HASH_ELSEIF:
        if (nesting == 0 && !toEndIfOnly) {
          sState = mark;
          return;
        }
        break;
      case Token::HASH_ELSE:
        if (nesting == 0 && !toEndIfOnly) {
          GetToken();  // the line end of the "#else" line
          return;
        }
        break;
      case Token::HASH_ENDIF:
        if (nesting > 0) {
          nesting--;
        } else {
          sState = mark;
          return;
        }
        break;
      default:
        break;
    }
  }
}
