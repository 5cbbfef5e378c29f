// Arrays: creation with bounds, element reads and writes and Redim through the array's method
// table, the array members, and Array(...) literals.
#ifndef VQ_COMPILER_EXPRESSIONS_ARRAYS_H
#define VQ_COMPILER_EXPRESSIONS_ARRAYS_H

#include "compiler/model/InterRep.h"
#include "compiler/model/SemBase.h"
#include "compiler/model/datatypes.h"
#include "foundation/Ref.h"
#include "foundation/SimpleVector.h"

// With nil-object checking on, a nil array raises the nil-object exception before its table is
// read at address 4.
void CheckForNilArray(TacAddr const* array, Ref<SemBase> code);

// The run-time element code: Boolean, Integer and Color 0, Single 1, Double 2, String 3, Object 4.
int ElementCode(SimpleDataType type);
// A code value of the array type whose result holds a new array with these upper bounds (an empty
// vector gets the bound -1 appended). The result temporary is released first, as an earlier pass
// may have left an array in it; code whose frame is never zeroed (a class's initializer, which
// runs once per object) asks for a fresh temporary instead.
enum class ResultTemp { MayHoldValue, Fresh };
Ref<SemBase> AllocateNewArray(SimpleVector<Ref<SemBase> >& bounds, const IRDataType& elementType,
                              ResultTemp result = ResultTemp::MayHoldValue);
Ref<SemBase> CompileRedim(Ref<SemBase> array, Ref<SemBase> bounds);
// Never an empty handle.
Ref<SemBase> GetArrayElement(Ref<SemBase> array, Ref<SemBase> subscripts);
void SetArrayElementValue(Ref<SemBase> array, Ref<SemBase> subscripts, Ref<SemBase> value, Ref<SemBase> code);
void PushArrayArguments(Ref<SemBase> array, const SimpleVector<const TacAddr*>& leading, Ref<SemBase> subscripts,
                        Ref<SemBase> code);

bool IsPotentialArrayMethodName(string name);
// A null handle for a name that is none of the seven members.
Ref<SemBase> HandleArrayMethodCall(Ref<SemBase> array, Ref<SemBase> name, Ref<SemBase> arguments);

// Array(items): NullType as the element type asks for the items' common type.
Ref<SemBase> CompileArrayFactory(Ref<SemBase> elements, IRDataType declared);
// The same over the items themselves (a ParamArray's arguments, taken from its call's list).
Ref<SemBase> CompileArrayFactory(SimpleVector<Ref<SemBase> > const& items, IRDataType declared);

#endif
