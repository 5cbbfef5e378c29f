// Operators: the binary operators with their common types, folding of constant operands, unary
// minus, And, Or and Not with short-circuit code, and the other operator forms of the grammar.
#ifndef VQ_COMPILER_EXPRESSIONS_EXPRESSIONS_H
#define VQ_COMPILER_EXPRESSIONS_EXPRESSIONS_H

#include <stdint.h>

#include "compiler/model/DeclarationTable.h"
#include "compiler/model/SemBase.h"
#include "compiler/model/datatypes.h"
#include "foundation/Ref.h"

// An operator's characters, the first in the higher byte; <> travels as "!=" and Mod as "%".
typedef unsigned long BinaryOperatorCode;
constexpr BinaryOperatorCode kBinopGreater = 0x3E;
constexpr BinaryOperatorCode kBinopLess = 0x3C;
constexpr BinaryOperatorCode kBinopEqual = 0x3D;
constexpr BinaryOperatorCode kBinopGreaterEqual = 0x3E3D;
constexpr BinaryOperatorCode kBinopLessEqual = 0x3C3D;
constexpr BinaryOperatorCode kBinopNotEqual = 0x213D;
constexpr BinaryOperatorCode kBinopAdd = 0x2B;
constexpr BinaryOperatorCode kBinopSubtract = 0x2D;
constexpr BinaryOperatorCode kBinopMultiply = 0x2A;
constexpr BinaryOperatorCode kBinopDivide = 0x2F;         // floating-point
constexpr BinaryOperatorCode kBinopIntegerDivide = 0x5C;
constexpr BinaryOperatorCode kBinopModulo = 0x25;
constexpr BinaryOperatorCode kBinopPower = 0x5E;

Ref<SemBase> CompileStringLiteral(Ref<SemBase> literal);
Ref<SemBase> CompileBinop(Ref<SemBase> left, BinaryOperatorCode op, Ref<SemBase> right);

// Both operands constants: the folded constant, or an empty handle when the pair is not folded.
Ref<SemBase> ConstantBinop(Ref<SemBase> left, BinaryOperatorCode op, Ref<SemBase> right,
                           IRDataType common, SourceLocation location);
long GetLongValue(Ref<SemBase> constant);
double GetDoubleValue(Ref<SemBase> constant);

Ref<SemBase> CompileNegation(Ref<SemBase> operand);
Ref<SemBase> ConstantNegation(Ref<SemBase> constant);
Ref<SemBase> ObjectNegation(Ref<SemBase> object);

Ref<SemBase> CompileAnd(Ref<SemBase> left, Ref<SemBase> right);
Ref<SemBase> CompileOr(Ref<SemBase> left, Ref<SemBase> right);
Ref<SemBase> CompileNot(Ref<SemBase> operand);

// Operators on objects: their classes' Operator_ methods, or reference comparison.
Ref<SemBase> ObjectBinop(Ref<SemBase> left, BinaryOperatorCode op, Ref<SemBase> right);
// The operator method of that name in the receiver's class that accepts the other operand (null
// for a unary operator); none when there is none.
FunctionDeclaration* LookupOperatorMethod(Ref<SemBase> receiver, string name, Ref<SemBase> other);

Ref<SemBase> CompileIs(Ref<SemBase> left, Ref<SemBase> right);
Ref<SemBase> CompileIsA(Ref<SemBase> object, Ref<SemBase> classType);
Ref<SemBase> CompileClassReference(Ref<SemBase> name);
Ref<SemBase> CompileNew(Ref<SemBase> classType, Ref<SemBase> args, bool callConstructor);

#endif
