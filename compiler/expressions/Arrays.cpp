#include "compiler/expressions/Arrays.h"

#include "compiler/model/Intrinsics.h"
#include "compiler/model/ParserError.h"
#include "compiler/model/SrcContext.h"

int ElementCode(SimpleDataType type) {
  switch (type) {
    case SingleType: return 1;
    case DoubleType: return 2;
    case StringType: return 3;
    case ObjectType: return 4;
    default: return 0;  // Boolean, Integer and Color share the 4-byte Integer tables
  }
}

Ref<SemBase> AllocateNewArray(SimpleVector<Ref<SemBase> >& bounds, const IRDataType& elementType) {
  // No bounds: one dimension with upper bound -1, that is no elements.
  if (bounds.size() == 0) bounds.push_back(SemValue::New(gContext->GetLiteral(-1L), nullptr));
  long dimensions = static_cast<long>(bounds.size());
  Ref<SemBase> array = SemCode::New(elementType.AsArray(static_cast<int>(dimensions)), nullptr);
  for (uint32_t i = 0; i < bounds.size(); ++i) {
    if (bounds[i]->Code()) array->Append(bounds[i]);
  }
  array->AddLine(PutParam, gContext->GetLiteral(dimensions), nilTacAddr, nilTacAddr);
  array->AddLine(PutParam, gContext->GetLiteral(static_cast<long>(ElementCode(elementType.GetMainType()))), nilTacAddr,
                 nilTacAddr);
  for (uint32_t i = 0; i < bounds.size(); ++i) {
    Ref<SemBase> bound = bounds[i];
    if (bound->GetType().GetMainType() != IntegerType) Error(kErrBoundNotInteger, bound->Location());
    if (!bound->IsConstant()) Error(kErrBoundNotConstant, bound->Location());
    array->AddLine(PutParam, bound->GetAddr(), nilTacAddr, nilTacAddr);
  }
  array->AddLine(Intrinsic, IntrinsicTacAddr(kIntrinsic_RuntimeCreateArray), nilTacAddr, array->GetAddr());
  return array;
}
