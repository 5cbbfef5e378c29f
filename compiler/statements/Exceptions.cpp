#include "compiler/statements/Exceptions.h"

#include "compiler/model/Intrinsics.h"
#include "compiler/model/LabelUtilities.h"
#include "compiler/model/SrcContext.h"

Ref<SemBase> MakeDefaultExceptionHandler(Ref<SemBase> cleanup) {
  Ref<SemBase> handler = SemCode::New(IRDataType(), nullptr);
  TacAddr const* exception = handler->NewTemp(IRDataType(ObjectType), nullptr)->GetAddr();
  // Nil in normal flow; the frame walk stores an exception that reaches this level into it.
  handler->AddLine(Store, gTacZero, nilTacAddr, exception);
  handler->AddLine(HandleException, exception, nilTacAddr, nilTacAddr);
  if (cleanup && cleanup->Code()) handler->Append(cleanup);
  TacAddr const* done = NewLabel();
  handler->AddLine(IfEQI, exception, gTacZero, done);
  handler->AddLine(PutParam, exception, nilTacAddr, nilTacAddr);
  handler->AddLine(Intrinsic, IntrinsicTacAddr(kIntrinsic_RuntimeReraiseException), nilTacAddr, nilTacAddr);
  // Reached only when no handler anywhere took the exception and the re-raise came back.
  handler->AddLine(Unlock, exception, nilTacAddr, nilTacAddr);
  handler->AddLine(Label, done, nilTacAddr, nilTacAddr);
  return handler;
}
