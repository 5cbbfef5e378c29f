// Operators: binary operators with constant folding and object operator methods, unary minus,
// And, Or, Not, class references, type tests and New.
#ifndef VQ_COMPILER_EXPRESSIONS_EXPRESSIONS_H
#define VQ_COMPILER_EXPRESSIONS_EXPRESSIONS_H

#include <stdint.h>

#include "compiler/model/DeclarationTable.h"
#include "compiler/model/SemBase.h"
#include "compiler/model/datatypes.h"
#include "foundation/Ref.h"

// Whether the value of what a name lookup or an overload choice finds is used.
enum FunctionResultMode : int32_t {
  ValueRequired = 0,  // an expression: a Sub is refused (67)
  NoValue = 1,        // a statement: a function is refused (31), a variable or constant (15)
  ValueOptional = 2,  // either; a result may be dropped
};

// A binary operator's code: its characters, the first in the higher byte.
typedef uint32_t BinaryOperatorCode;
constexpr BinaryOperatorCode kOpAdd = 0x2B;             // +
constexpr BinaryOperatorCode kOpSubtract = 0x2D;        // -
constexpr BinaryOperatorCode kOpMultiply = 0x2A;        // *
constexpr BinaryOperatorCode kOpDivide = 0x2F;          // /  floating-point division
constexpr BinaryOperatorCode kOpIntegerDivide = 0x5C;   // '\'
constexpr BinaryOperatorCode kOpModulo = 0x25;          // %  Mod
constexpr BinaryOperatorCode kOpPower = 0x5E;           // ^
constexpr BinaryOperatorCode kOpEqual = 0x3D;           // =
constexpr BinaryOperatorCode kOpLess = 0x3C;            // <
constexpr BinaryOperatorCode kOpGreater = 0x3E;         // >
constexpr BinaryOperatorCode kOpLessEqual = 0x3C3D;     // <=
constexpr BinaryOperatorCode kOpGreaterEqual = 0x3E3D;  // >=
constexpr BinaryOperatorCode kOpNotEqual = 0x213D;      // != (written <>)

Ref<SemBase> CompileBinop(Ref<SemBase> left, unsigned long op, Ref<SemBase> right);
Ref<SemBase> CompileStringLiteral(Ref<SemBase> literal);

// Constant folding: an empty handle when the pair is not folded. Both operands are constants.
Ref<SemBase> ConstantBinop(Ref<SemBase> left, unsigned long op, Ref<SemBase> right, IRDataType common,
                           SourceLocation location);
long GetLongValue(Ref<SemBase> constant);
double GetDoubleValue(Ref<SemBase> constant);

Ref<SemBase> CompileNegation(Ref<SemBase> operand);
Ref<SemBase> ConstantNegation(Ref<SemBase> constant);
Ref<SemBase> ObjectNegation(Ref<SemBase> object);

Ref<SemBase> CompileAnd(Ref<SemBase> left, Ref<SemBase> right);
Ref<SemBase> CompileOr(Ref<SemBase> left, Ref<SemBase> right);
Ref<SemBase> CompileNot(Ref<SemBase> operand);

// Class C, x IsA C (className null for IsA Object), a Is b.
Ref<SemBase> CompileClassReference(Ref<SemBase> name);
Ref<SemBase> CompileIsA(Ref<SemBase> object, Ref<SemBase> className);
Ref<SemBase> CompileIs(Ref<SemBase> left, Ref<SemBase> right);

// New C(arguments); with runConstructor false no constructor is chosen or called.
Ref<SemBase> CompileNew(Ref<SemBase> className, Ref<SemBase> arguments, bool runConstructor);

// The Operator_ methods of script classes.
Ref<SemBase> ObjectBinop(Ref<SemBase> left, unsigned long op, Ref<SemBase> right);
Ref<SemBase> ObjectArithmetic(Ref<SemBase> left, unsigned long op, Ref<SemBase> right);
Ref<SemBase> ObjectComparison(Ref<SemBase> left, unsigned long op, Ref<SemBase> right);
// other may be null for a unary operator.
FunctionDeclaration* LookupOperatorMethod(Ref<SemBase> receiver, string name, Ref<SemBase> other);

#endif
