// Conversions between types: numbers, references, Declare strings, nil, casts between classes and
// interfaces, Variants and the Operator_Convert methods.
#ifndef VQ_COMPILER_EXPRESSIONS_TYPECONVERSIONS_H
#define VQ_COMPILER_EXPRESSIONS_TYPECONVERSIONS_H

#include "compiler/model/DeclarationTable.h"
#include "compiler/model/SemBase.h"
#include "compiler/model/datatypes.h"
#include "foundation/Ref.h"
#include "foundation/SimpleVector.h"

// Moves the value's code into code, appends any conversion and answers the converted value, which
// carries no code of its own. Error 2 when there is no conversion.
Ref<SemBase> CompileRefAs(Ref<SemBase> value, IRDataType target, Ref<SemBase> code);
// cost may be null.
bool IsLegalConversion(IRDataType const& target, IRDataType source, int* cost);
// NullType when there is none.
IRDataType ComputeCommonType(IRDataType a, IRDataType b);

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
Ref<SemBase> CompileDeclareStringConversion(Ref<SemBase> value, IRDataType const& target, Ref<SemBase> code);
Ref<SemBase> CompileArrayElementCast(Ref<SemBase> value, IRDataType const& target, Ref<SemBase> code);

// Variants.
bool IsVariant(IRDataType const& type);
Ref<SemBase> CompileConvertFromVariant(Ref<SemBase> value, IRDataType target, Ref<SemBase> code);
Ref<SemBase> CompileConvertToVariant(Ref<SemBase> value, IRDataType target, Ref<SemBase> code);

// Operator_Convert.
Ref<SimpleVector<FunctionDeclaration*> > LookupConversionOperator(IRDataType target, IRDataType source);
bool IsOperatorConversion(IRDataType target, IRDataType source);
Ref<SemBase> CompileOperatorConversion(Ref<SemBase> value, IRDataType target, Ref<SemBase> code);
Ref<SemBase> CompileFromConversionOperator(FunctionDeclaration* method, Ref<SemBase> value, Ref<SemBase> code);
Ref<SemBase> CompileToConversionOperator(IRDataType target, FunctionDeclaration* method, Ref<SemBase> value,
                                         Ref<SemBase> code);

// C(value): a checked cast to the class; a code value whose result is a new temporary.
Ref<SemBase> CompileTypecast(ClassDeclaration* cls, Ref<SemBase> value);

// Truncation toward zero; out of range, infinite or not a number gives -2147483648 (the x87's
// integer-indefinite value, so folded and run-time conversions agree).
int32_t TruncateToInt32(double value);

#endif
