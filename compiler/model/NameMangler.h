// Link names: what every compiled function is filed, called and linked by. A method's name is
//   qualifier "." designators base-name "%" result-code "%" parameter-codes
// e.g. "Shape.Area%d%o<Shape>d". All functions are pure and leave their arguments alone.
#ifndef VQ_COMPILER_MODEL_NAMEMANGLER_H
#define VQ_COMPILER_MODEL_NAMEMANGLER_H

#include "compiler/model/datatypes.h"
#include "foundation/string.h"

string TypeCode(IRDataType type);
string AddParameterDescriptionToName(string name, IRDataType type);
string AddReturnTypeDescriptionToName(string name, IRDataType const& type);
string QualifyName(string qualifier, string name);
string MakeDestructorBaseName(string className);
string AddInterfaceToClassName(string className, string interfaceName);
// Inserts the designator right after the last '.', before the base name.
string AddDesignatorToName(string name, string designator);
string AddEventDesignatorToName(string name, string qualifier);
string AddEventDesignatorToName(string name);
string AddAssignsDesignatorToName(string name);
string AddExtendsDesignatorToName(string name);

#endif
