#include "compiler/statements/Assignments.h"

#include "compiler/expressions/TypeConversions.h"
#include "compiler/model/ParserError.h"

namespace {

TacOpcode PokeFor(SimpleDataType element) {
  switch (element) {
    case BooleanType: return PokeB;
    case SingleType: return PokeF;
    case DoubleType: return PokeD;
    default: return PokeI;  // Integer and Color
  }
}

}  // namespace

void AssignToSymbol(TacAddr const* target, Ref<SemBase> value, Ref<SemBase> code) {
  if (target->IsConstant()) {
    Error(kErrAssignToConstant);
    return;
  }
  IRDataType const& own = target->type;
  IRDataType stored = own.GetMainType() == ReferenceType ? own.AsElement() : own;
  Ref<SemBase> converted = CompileRefAs(value, stored, code);
  TacAddr const* v = converted->GetAddr();

  switch (own.GetMainType()) {
    case BooleanType:
    case IntegerType:
    case SingleType:
    case DoubleType:
    case ColorType:
      code->AddLine(Store, v, nilTacAddr, target);
      break;
    case StringType:
    case ObjectType:
    case ArrayDataType:
      if (v == target) break;  // s = s: releasing the old value first could free the new one
      // The target takes the new value before the old one is released: a destructor that raises
      // out of the release leaves no variable holding what it freed.
      code->AddLine(SwapLocks, v, target, target);
      break;
    case ReferenceType:
      switch (stored.GetMainType()) {
        case BooleanType:
        case IntegerType:
        case ColorType:
        case SingleType:
        case DoubleType:
          code->AddLine(PokeFor(stored.GetMainType()), v, nilTacAddr, target);
          break;
        case StringType:
        case ObjectType:
        case ArrayDataType: {
          // The old value is read through the reference so that the swap can release it; the
          // caller's variable holds the new one first, and the swap leaves the temporary nil
          // before it releases.
          bool text = stored.GetMainType() == StringType;
          Ref<SemBase> old = code->NewTemp(stored, nullptr);
          code->AddLine(text ? PeekS : PeekO, target, nilTacAddr, old->GetAddr());
          code->AddLine(text ? PokeS : PokeO, v, nilTacAddr, target);
          code->AddLine(SwapLocks, v, old->GetAddr(), nilTacAddr);
          break;
        }
        default:
          break;
      }
      break;
    default:
      break;  // the null type, pointers and the Declare-only types have no store
  }
}
