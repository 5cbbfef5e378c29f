// Implicit conversions: the one pipeline through which every compiled value reaches the type a
// place needs, the legality and cost rules that overload choice weighs, and the common type in
// which a binary operator or an array literal works.
#ifndef VQ_COMPILER_EXPRESSIONS_TYPECONVERSIONS_H
#define VQ_COMPILER_EXPRESSIONS_TYPECONVERSIONS_H

#include "compiler/model/SemBase.h"
#include "compiler/model/datatypes.h"
#include "foundation/Ref.h"

// The value converted to the target. Its code (and that of any conversion) moves into the code
// value, so the answer carries no code of its own. A mismatch reports 2 [target, source] at the
// value and answers the value unconverted.
Ref<SemBase> CompileRefAs(Ref<SemBase> value, IRDataType const& target, Ref<SemBase> code);

// Whether a source value may stand for the target; the cost (0 same type, 1 converted) is written
// only through a non-null pointer, and not at all for a ByRef target.
bool IsLegalConversion(IRDataType const& target, IRDataType source, int* cost);

// The type both operands of a binary operator are brought to; NullType when there is none.
IRDataType ComputeCommonType(IRDataType a, IRDataType b);

// Steps of the pipeline, in the order it tries them.
bool IsDereference(IRDataType const& target, IRDataType const& source);
bool IsNumericConversion(IRDataType const& target, IRDataType const& source);
bool IsDeclareStringConversion(IRDataType const& target, IRDataType const& source);
bool IsNilArrayConversion(IRDataType const& target, IRDataType const& source);
bool IsNilConstantConversion(Ref<SemBase> value, IRDataType const& target);
bool IsImplicitUpcast(IRDataType const& target, IRDataType const& source);
bool IsInterfaceCast(IRDataType const& target, IRDataType const& source);
bool IsArrayElementNarrowingCast(IRDataType const& target, IRDataType const& source);

Ref<SemBase> CompileDereference(Ref<SemBase> value, Ref<SemBase> code);
Ref<SemBase> CompileNumericConversion(Ref<SemBase> value, IRDataType const& target, Ref<SemBase> code);
Ref<SemBase> CompileDeclareStringConversion(Ref<SemBase> value, IRDataType const& target,
                                            Ref<SemBase> code);
Ref<SemBase> CompileArrayElementCast(Ref<SemBase> value, IRDataType const& target, Ref<SemBase> code);

// Variants: an object of the class "Variant" (any case), or a ByRef of one.
bool IsVariant(IRDataType const& type);
Ref<SemBase> CompileConvertFromVariant(Ref<SemBase> value, IRDataType const& target, Ref<SemBase> code);
Ref<SemBase> CompileConvertToVariant(Ref<SemBase> value, IRDataType const& target, Ref<SemBase> code);

// Conversions a class defines with its Operator_Convert methods.
bool IsOperatorConversion(IRDataType const& target, IRDataType const& source);
Ref<SemBase> CompileOperatorConversion(Ref<SemBase> value, IRDataType const& target, Ref<SemBase> code);

// Truncation toward zero; out of range, infinite or not a number gives -2147483648 (the x87's
// integer-indefinite value, so folded and run-time conversions agree).
int32_t TruncateToInt32(double value);

#endif
