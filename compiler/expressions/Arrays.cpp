/*
 * Compiles element reads and writes, Redim, creation with bounds and Array(...) literals into
 * intermediate code. Creation goes through one runtime intrinsic; the other operations load an
 * entry from the array's own method table, push the array and its operands, and call through the
 * pointer. Operand code is placed before the first PutParam of the call that uses it, since a
 * nested call would push parameters of its own in between. The methods that answer a value return
 * a typed one even after an error, so the enclosing expression can still be compiled.
 */
#include "compiler/expressions/Arrays.h"
#include "compiler/expressions/ArrayTable_p.h"

#include "compiler/expressions/FunctionCalls.h"
#include "compiler/expressions/TypeConversions.h"
#include "compiler/model/Intrinsics.h"
#include "compiler/model/LabelUtilities.h"
#include "compiler/model/ParserError.h"
#include "compiler/model/SrcContext.h"

// What ElementCode answers for a type that no run-time array holds.
constexpr int kNoElementCode = -1;

// The code becomes the second parameter of RuntimeCreateArray. A type that falls to the default
// has to be reported by the caller, as AllocateNewArray and CompileArrayFactory do.
int ElementCode(SimpleDataType type) {
  switch (type) {
    case BooleanType:
    case IntegerType:
    case ColorType: return 0;
    case SingleType: return 1;
    case DoubleType: return 2;
    case StringType: return 3;
    case ObjectType: return 4;
    default: return kNoElementCode;
  }
}

static IRDataType ArrayTypeOf(Ref<SemBase> array) {
  IRDataType t = array->GetType();
  return t.GetMainType() == ReferenceType ? t.AsElement() : t;
}

// A nil array would have its table read at address 4: with nil-object checking on, the value is
// tested first and raises the nil-object exception instead.
void CheckForNilArray(TacAddr const* array, Ref<SemBase> code) {
  if (!gContext->languageOptions.nilObjectChecking) return;
  TacAddr const* label = NewLabel();
  // The jump skips the raise when the reference is not 0. The label is new for each test, so one
  // body can hold several.
  code->AddLine(IfNEI, array, gTacZero, label);
  code->AddLine(Intrinsic, IntrinsicTacAddr(kIntrinsic_RuntimeNilObject), nilTacAddr, nilTacAddr);
  code->AddLine(Label, label, nilTacAddr, nilTacAddr);
}

// Steps 1 to 3 of the calling sequence: the operation of that slot in a reference temporary.
static TacAddr const* LoadOperation(TacAddr const* array, long slot, Ref<SemBase> code) {
  // The nil test is built in here; the function of the same name in ArrayMembers.cpp leaves it to
  // its caller.
  CheckForNilArray(array, code);
  TacAddr const* m = code->NewTemp(IRDataType(ReferenceType), nullptr)->GetAddr();
  code->AddLine(PeekI, array, gContext->GetLiteral(kArrayMethodTableOffset), m);
  code->AddLine(PeekI, m, gContext->GetLiteral(slot), m);
  return m;
}

// Emits the PutParams for the leading operands and then one for each subscript, the order the
// table's operations take them in. The caller adds the call right after. With no subscripts at all
// it reports the error and pushes nothing.
void PushArrayArguments(Ref<SemBase> array, const SimpleVector<const TacAddr*>& leading, Ref<SemBase> subscripts,
                        Ref<SemBase> code) {
  int dims = array->GetType().GetDimensions();
  if (!subscripts) {
    Error(kErrTooFewSubscripts, array->Location());
    return;
  }
  SimpleVector<Ref<SemBase> > items = ArgumentItems(subscripts);
  SimpleVector<Ref<SemBase> > converted;
  // The subscripts are converted before the first PutParam. In a(b(1)) the inner read pushes b and
  // 1 and makes its own call, which must not fall among the parameters of the outer one.
  for (unsigned int i = 0; i < items.size(); ++i) {
    if (!converted.push_back(CompileRefAs(items[i], IRDataType(IntegerType), code))) return;
  }
  for (unsigned int i = 0; i < leading.size(); ++i) code->AddLine(PutParam, leading[i], nilTacAddr, nilTacAddr);
  for (unsigned int i = 0; i < converted.size(); ++i) {
    code->AddLine(PutParam, converted[i]->GetAddr(), nilTacAddr, nilTacAddr);
  }
  int k = items.size();
  if (k < dims) Error(kErrTooFewSubscripts, subscripts->Location());
  if (k > dims) Error(kErrTooManySubscripts, subscripts->Location());
}

Ref<SemBase> GetArrayElement(Ref<SemBase> array, Ref<SemBase> subscripts) {
  SourceLocation span = subscripts ? array->Location() + subscripts->Location() : array->Location();
  IRDataType t = ArrayTypeOf(array);
  if (t.GetMainType() != ArrayDataType) {
    Error(kErrNotAnArray, array->Location());
    return SemCode::New(array->GetType(), nullptr);
  }
  Ref<SemBase> r = SemCode::New(t.AsElement(), &span);
  array = CompileRefAs(array, t, r);
  ResetReturnTemp(r->GetAddr(), r);
  // Without bounds checking the Fast entry is called, with the same parameters.
  long slot = gContext->languageOptions.boundsChecking ? kSlotGet : kSlotGetFast;
  TacAddr const* m = LoadOperation(array->GetAddr(), slot, r);
  SimpleVector<const TacAddr*> leading;
  if (!leading.push_back(array->GetAddr())) return r;
  PushArrayArguments(array, leading, subscripts, r);
  r->AddLine(CallPtrVarargs, m, nilTacAddr, r->GetAddr());
  return r;
}

void SetArrayElementValue(Ref<SemBase> array, Ref<SemBase> subscripts, Ref<SemBase> value, Ref<SemBase> code) {
  if (!array) return;
  IRDataType t = ArrayTypeOf(array);
  array = CompileRefAs(array, t, code);
  if (array->GetType().GetMainType() != ArrayDataType) {
    Error(kErrNotAnArray, array->Location());
    return;
  }
  // The value's code runs before that of the subscripts, which PushArrayArguments adds later.
  value = CompileRefAs(value, t.AsElement(), code);
  long slot = gContext->languageOptions.boundsChecking ? kSlotSet : kSlotSetFast;
  TacAddr const* m = LoadOperation(array->GetAddr(), slot, code);
  SimpleVector<const TacAddr*> leading;
  // The number of subscripts varies with the dimensions, so the value goes before them: a(1, 2) =
  // 5 pushes a, 5, 1, 2.
  if (!leading.push_back(array->GetAddr()) || !leading.push_back(value->GetAddr())) return;
  PushArrayArguments(array, leading, subscripts, code);
  code->AddLine(CallPtrVarargs, m, nilTacAddr, nilTacAddr);
}

Ref<SemBase> AllocateNewArray(SimpleVector<Ref<SemBase> >& bounds, const IRDataType& elementType,
                              ResultTemp result) {
  // An upper bound of -1 leaves no index from 0 up, so the array starts empty. The entry is added
  // to the caller's own vector.
  if (bounds.size() == 0 && !bounds.push_back(SemValue::New(gContext->GetLiteral(-1L), nullptr)))
    return SemCode::New(elementType.AsArray(1), nullptr);
  int n = bounds.size();
  Ref<SemBase> r = SemCode::New(elementType.AsArray(n), nullptr);
  if (result == ResultTemp::MayHoldValue) ResetReturnTemp(r->GetAddr(), r);
  for (int i = 0; i < n; ++i) {
    if (bounds[i]->Code()) r->Append(bounds[i]);
  }
  int code = ElementCode(elementType.GetMainType());
  if (code == kNoElementCode) Error(kErrTypeMismatch);  // no run-time array holds that type
  // The runtime takes the number of dimensions, the element code and then the bounds: a Single
  // array with bounds 3 and 4 pushes 2, 1, 3, 4.
  r->AddLine(PutParam, gContext->GetLiteral(static_cast<long>(n)), nilTacAddr, nilTacAddr);
  r->AddLine(PutParam, gContext->GetLiteral(static_cast<long>(code)), nilTacAddr, nilTacAddr);
  for (int i = 0; i < n; ++i) {
    if (bounds[i]->GetType().GetMainType() != IntegerType) Error(kErrBoundNotInteger, bounds[i]->Location());
    if (!bounds[i]->IsConstant()) Error(kErrBoundNotConstant, bounds[i]->Location());
    r->AddLine(PutParam, bounds[i]->GetAddr(), nilTacAddr, nilTacAddr);
  }
  r->AddLine(Intrinsic, IntrinsicTacAddr(kIntrinsic_RuntimeCreateArray), nilTacAddr, r->GetAddr());
  return r;
}

Ref<SemBase> CompileRedim(Ref<SemBase> array, Ref<SemBase> bounds) {
  Ref<SemBase> r = SemCode::New(IRDataType(NullType), nullptr);
  IRDataType t = ArrayTypeOf(array);
  if (t.GetMainType() != ArrayDataType) {
    Error(kErrNotAnArray, array->Location());
    return r;
  }
  array = CompileRefAs(array, t, r);
  int dims = array->GetType().GetDimensions();
  // The count is checked before the operation is loaded, so PushArrayArguments later finds a
  // matching number.
  int k = ArgumentItems(bounds).size();
  if (k < dims) {
    Error(kErrTooFewSubscripts, array->Location());
    return r;
  }
  if (k > dims) {
    Error(kErrTooManySubscripts, array->Location());
    return r;
  }
  TacAddr const* m = LoadOperation(array->GetAddr(), kSlotRedim, r);
  SimpleVector<const TacAddr*> leading;
  if (!leading.push_back(array->GetAddr())) return r;
  PushArrayArguments(array, leading, bounds, r);
  r->AddLine(CallPtrVarargs, m, nilTacAddr, nilTacAddr);
  return r;
}

Ref<SemBase> CompileArrayFactory(Ref<SemBase> elements, IRDataType declared) {
  return CompileArrayFactory(ArgumentItems(elements), declared);
}

Ref<SemBase> CompileArrayFactory(SimpleVector<Ref<SemBase> > const& items, IRDataType declared) {
  IRDataType e = declared;
  if (declared.Null()) {
    if (items.size() == 0) {
      Error(kErrTooFewArguments);
      return SemCode::New(IRDataType(NullType), nullptr);
    }
    // The common type is worked out across the items from left to right; if that ends in the null
    // type, the array is one of Variant.
    e = items[0]->GetType();
    for (unsigned int i = 0; i < items.size(); ++i) e = ComputeCommonType(e, items[i]->GetType());
    if (e.Null()) e = IRDataType(string("Variant"));
  }
  Ref<SemBase> r = SemCode::New(e.AsArray(1), nullptr);
  int code = ElementCode(e.GetMainType());
  if (code == kNoElementCode) Error(kErrTypeMismatch);  // an array of arrays, or of Short, has no table
  TacAddr const* array = r->GetAddr();
  ResetReturnTemp(array, r);
  r->AddLine(PutParam, gTacOne, nilTacAddr, nilTacAddr);
  r->AddLine(PutParam, gContext->GetLiteral(static_cast<long>(code)), nilTacAddr, nilTacAddr);
  // Three items give the upper bound 2; no items, with a declared element type, give -1 and an
  // empty array.
  r->AddLine(PutParam, gContext->GetLiteral(static_cast<long>(items.size()) - 1), nilTacAddr, nilTacAddr);
  r->AddLine(Intrinsic, IntrinsicTacAddr(kIntrinsic_RuntimeCreateArray), nilTacAddr, array);
  // The new array's own SetFast: its indexes 0 to n - 1 lie inside it. Read once for all stores.
  TacAddr const* m = r->NewTemp(IRDataType(ReferenceType), nullptr)->GetAddr();
  r->AddLine(PeekI, array, gContext->GetLiteral(kArrayMethodTableOffset), m);
  r->AddLine(PeekI, m, gContext->GetLiteral(kSlotSetFast), m);
  for (unsigned int i = 0; i < items.size(); ++i) {
    // An item's code runs after the array is made and just before its own store. It precedes the
    // three PutParams, so a call inside the item cannot mix with them.
    Ref<SemBase> v = CompileRefAs(items[i], e, r);
    r->AddLine(PutParam, array, nilTacAddr, nilTacAddr);
    r->AddLine(PutParam, v->GetAddr(), nilTacAddr, nilTacAddr);
    r->AddLine(PutParam, gContext->GetLiteral(static_cast<long>(i)), nilTacAddr, nilTacAddr);
    r->AddLine(CallPtrVarargs, m, nilTacAddr, nilTacAddr);
  }
  return r;
}
