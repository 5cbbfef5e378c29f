// Methods: the head (link name, declaration, handler and return-type checks), the parameters, the
// prolog and epilog around the body, and Return.
#ifndef VQ_COMPILER_STATEMENTS_FUNCTIONS_H
#define VQ_COMPILER_STATEMENTS_FUNCTIONS_H

#include "compiler/model/DeclarationTable.h"
#include "compiler/model/InterRep.h"
#include "compiler/model/SemBase.h"
#include "compiler/model/datatypes.h"
#include "foundation/Ref.h"
#include "foundation/string.h"

// After the head line: finds the method's declaration by its rebuilt link name and makes it the
// method being compiled (error 11 when none matches), and saves the language options.
void CompileFunction(Ref<SemBase> name, Ref<SemBase> parameters, Ref<SemBase> returnType, Ref<SemBase> handles);
// The name with the parameters' designators and type codes and the return type's code.
string MangleFunctionName(string name, Ref<SemBase> parameters, Ref<SemBase> returnType);
void ValidateMethodEventHandler(string name, SourceLocation const& location);
// Whether newType may stand where oldType was declared.
bool CompareMethodReturnTypes(IRDataType const& oldType, IRDataType const& newType);
void ValidateMethodReturnType(FunctionDeclaration* method, SourceLocation const& location);
// A method body: a non-empty block whose first line is a Label of a String constant.
bool BlockIsFunction(TacBlock const* block);

// Inside a class, the implicit first parameter "self", typed as the class.
void AddSelfParameter();
// The parameter's modifiers followed by its typed, declared name.
Ref<SemBase> CompileParameter(Ref<SemBase> modifiers, Ref<SemBase> name, Ref<SemBase> type,
                              Ref<SemBase> defaultValue);
void ValidateParameterModifiers(Ref<SemBase> modifiers, Ref<SemBase> defaultValue);
// The identifier "me", for Me as a declared name.
Ref<SemBase> CompileMeParam();

// At End Sub or End Function: the whole method, from its Label to its Return.
Ref<SemBase> CompileEndFunction(Ref<SemBase> name, Ref<SemBase> table, Ref<SemBase> parameters,
                                Ref<SemBase> handles, Ref<SemBase> body);
// Symbols (when table is not null), GetParam last parameter first, the zeroing of the locals, the
// Lock of counted parameters and the option intrinsics.
Ref<SemBase> CompileFunctionProlog(Ref<SemBase> table, Ref<SemBase> parameters);
Ref<SemBase> CompileReturn(Ref<SemBase> value);
// Lays the variables of code's handler blocks out first in symbols: a handler block holds its
// variable's EBP offset in 16 bits. How many there are; 0 also when the list was refused.
unsigned long PlaceHandlerVariablesFirst(TacBlock const& code, Ref<SymbolTable> symbols);

#endif
