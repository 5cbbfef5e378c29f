// Arrays: creation, element reads and writes through the array's method table, Redim, the
// array members and Array(...) literals.
#ifndef VQ_COMPILER_EXPRESSIONS_ARRAYS_H
#define VQ_COMPILER_EXPRESSIONS_ARRAYS_H

#include "compiler/model/SemBase.h"
#include "compiler/model/datatypes.h"
#include "foundation/Ref.h"
#include "foundation/SimpleVector.h"

Ref<SemBase> AllocateNewArray(SimpleVector<Ref<SemBase> >& bounds, IRDataType const& elementType);
Ref<SemBase> CompileRedim(Ref<SemBase> array, Ref<SemBase> bounds);
// Code whose result holds the element; never an empty handle.
Ref<SemBase> GetArrayElement(Ref<SemBase> array, Ref<SemBase> subscripts);
// Appends the conversion of the value and the store to the caller's code value.
void SetArrayElementValue(Ref<SemBase> array, Ref<SemBase> subscripts, Ref<SemBase> value,
                          Ref<SemBase> code);
// A new one-dimensional array of the items; NullType infers the element type from them.
Ref<SemBase> CompileArrayFactory(Ref<SemBase> items, IRDataType declared);

#endif
