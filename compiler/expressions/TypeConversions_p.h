// Helpers the expression compiler's units share.
#ifndef VQ_COMPILER_EXPRESSIONS_TYPECONVERSIONS_P_H
#define VQ_COMPILER_EXPRESSIONS_TYPECONVERSIONS_P_H

#include "compiler/model/DeclarationTable.h"
#include "compiler/model/datatypes.h"
#include "foundation/string.h"

// Error 2 with the two type names, the wanted one first.
void ReportTypeMismatch(IRDataType const& wanted, IRDataType const& found, SourceLocation const& location);
// The class of that name in the current module or an enclosing one; null for the empty name.
ClassDeclaration* FindClass(string const& name);
// Whether the class or one of its ancestors has that name (ignoring case); ends on a looping chain.
bool ClassOrAncestorNamed(ClassDeclaration* cls, string const& name);

#endif
