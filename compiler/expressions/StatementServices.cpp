// A service of the statement compiler that the expression compiler needed first: the nil test.
// Its own unit takes it over.
#include "compiler/statements/FlowControlStructures.h"

#include "compiler/expressions/FunctionCalls.h"
#include "compiler/expressions/TypeConversions.h"
#include "compiler/expressions/TypeConversions_p.h"
#include "compiler/model/Intrinsics.h"
#include "compiler/model/LabelUtilities.h"
#include "compiler/model/ParserError.h"
#include "compiler/model/SrcContext.h"

Ref<SemBase> CheckForNilObject(Ref<SemBase> value) {
  if (!gContext->languageOptions.nilObjectChecking) return value;
  if (value->GetType().GetClass() == "Variant") return value;
  Ref<SemBase> wrapper = SemCode::NewValueWrapper(value, nullptr);
  IRDataType own = value->GetType();
  if (own.GetMainType() == ReferenceType) own = own.AsElement();
  Ref<SemBase> object = CompileRefAs(value, own, wrapper);
  TacAddr const* label = NewLabel();
  wrapper->AddLine(IfNEI, object->GetAddr(), gTacZero, label);
  wrapper->AddLine(Intrinsic, IntrinsicTacAddr(kIntrinsic_RuntimeNilObject), nilTacAddr, nilTacAddr);
  wrapper->AddLine(Label, label, nilTacAddr, nilTacAddr);
  return wrapper;
}
