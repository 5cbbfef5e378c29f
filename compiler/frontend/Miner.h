// The declaration pre-scan ("the miner"): before the grammar runs, one pass over the token stream
// records every module, class, interface, method, property, constant, event and Declare of the
// text, connects classes to their parents and numbers their slots, so the grammar's actions can use
// a declaration before the line that declares it.
//
// It reports no compile error. The error flag (set, never cleared) says that some method, class,
// interface or module block was not closed by its own End line.
//
// Everything here drives the lexer's one process-wide state: nothing may run while a parse or
// another scan is using the lexer.
//
// For callers:
// - The compile driver runs ExtractDeclarations after InitParserGlobals and points the lexer at the
//   text again (InitLexer) before the grammar; the pre-scan leaves it at the end of the text.
// - The single-declaration entries leave the lexer on an empty text, not on their own copy.
// - Numbers land in the model's fields: a property's table slot in PropertyDeclaration::slot, a
//   class's count of static ids in ClassDeclaration::normalMethodCount.
// - A class whose parent is unknown stays unconnected and unnumbered; a parent that only the export
//   of a nested module makes visible is found all the same.
#ifndef VQ_COMPILER_FRONTEND_MINER_H
#define VQ_COMPILER_FRONTEND_MINER_H

#include "compiler/model/DeclarationTable.h"
#include "foundation/Ref.h"
#include "foundation/SimpleVector.h"
#include "foundation/string.h"

// ---- entries ----

// Fills the given module (a new one when null) with the declarations of the NUL-terminated UTF-8
// text, connects and numbers the classes, exports nested modules' public members outward, and
// returns the module.
ModuleDeclaration* ExtractDeclarations(const char* text, bool& errorFlag, ModuleDeclaration* module);
// One "Sub" or "Function" head, an access keyword allowed in front; null when the text is none.
// The caller owns the result (lock count 0).
FunctionDeclaration* ExtractMethodDeclaration(string text, ClassDeclaration* owner);
// The first property of one "name As type" line ("Dim", "Public", "Private" or "Protected" allowed
// in front); null when there is none. The caller owns the result (lock count 0).
PropertyDeclaration* ExtractPropertyDeclaration(string text);

// Points the lexer at a text for the scans below. The block scans skip the rest of a line over the
// raw bytes of this text, so they must be fed through it, not through InitLexer alone.
void PointLexerAt(const char* text);

// ---- block scans: each is called with its keyword read ----

void ParseTopLevelDeclarations(ModuleDeclaration* module, bool& errorFlag);
ModuleDeclaration* ParseModuleDeclaration(bool& errorFlag);
ClassDeclaration* ParseClassDeclaration(bool& errorFlag);
// Without its lookup function: the caller adds it.
ClassDeclaration* ParseInterfaceDeclaration(bool& errorFlag);
FunctionDeclaration* MakeClassLookupFunction(ClassDeclaration* cls);
FunctionDeclaration* ParseSubDeclaration(bool& errorFlag, ClassDeclaration* cls);
FunctionDeclaration* ParseFunctionDeclaration(bool& errorFlag, ClassDeclaration* cls);

// ---- member declarations ----
// Where each starts and where it leaves the lexer is part of its contract: one token too many
// loses a Handles, an As or a line end.

// After "Sub" or "Function"; returns having read the first token after the head.
FunctionDeclaration* ParseMethodDeclaration(bool isFunction, ClassDeclaration* cls);
// After "("; returns after the ")" (or the line end, or the end of the text).
void ParseParameterList(FunctionDeclaration* method);
// After "="; reads one token, two with a leading "-", and leaves a ")", "," or line end unread.
void ParseParameterDefaultValue(ParameterDeclaration* parameter);
// Reads one token.
IRDataType ParseDataType();
// After "Handles"; reads one token.
void ParseEventHandler(FunctionDeclaration* method, ClassDeclaration* cls);
// With the first name as the current token; returns having read the token that ends the list.
// The properties are not locked: the caller adds or discards them.
SimpleVector<PropertyDeclaration*> ParsePropertyDeclaration();
// After "Const": the name, "=", an optional "-" or "Not" and one value token.
ConstantDeclaration* ParseConstantDeclaration();
// After "New Event".
FunctionDeclaration* ParseNewEventDeclaration(ClassDeclaration* cls);
// After "Declare"; never null. Inside a method body (local) the base name is "% declare".
FunctionDeclaration* ParseExternalDeclaration(bool local, ClassDeclaration* cls);
// A property with Get and Set accessors, before its name; the accessors join the class's methods.
PropertyDeclaration* ParsePropertyBlockDeclaration(bool& errorFlag, ClassDeclaration* cls);
// After "Get" / "Set"; they skip the accessor's body too.
FunctionDeclaration* ParseGetterDeclaration(bool& errorFlag, PropertyDeclaration* property, ClassDeclaration* cls);
FunctionDeclaration* ParseSetterDeclaration(bool& errorFlag, PropertyDeclaration* property, ClassDeclaration* cls);
// Reads one token: its name when it is an identifier, else the empty string.
string ParseDeclarationName();
// After the head; returns having read the closing keyword (Token::IDENT closes an accessor at
// "End" and any name), or at the end of the text.
void ParseMethodBody(bool& errorFlag, int closingToken, FunctionDeclaration* method);

// ---- inheritance and dispatch slots ----

// Connects and numbers every class of the module and of its nested modules, parents first.
void ConnectClassesToParents(ModuleDeclaration* module);
// Names are looked up from the module; runs at most once per class (guarded by the parent link).
void ComputeInheritance(ClassDeclaration* cls, ClassDeclaration* parent, ModuleDeclaration* module);
// Numbers a class without parent, from scratch: each run gives the same numbers.
void ComputeBaseClass(ClassDeclaration* cls);
void InheritMethods(ClassDeclaration* cls, ClassDeclaration* parent);
// The first candidate whose signature matches the method's exactly, or null.
FunctionDeclaration* LocateOverridingMethod(FunctionDeclaration* method,
                                            Ref<SimpleVector<FunctionDeclaration*> > candidates);
// The override test: both or neither have a result, equal parameter types and modifiers after
// self; the result types themselves only for Operator_Convert.
bool SignaturesMatchExactly(FunctionDeclaration* candidate, FunctionDeclaration* method);
// Adds each nested module's public methods, classes, properties and constants to the module that
// encloses it, innermost first; the records are shared, not copied.
void ExportPublicModuleDeclarations(ModuleDeclaration* module);

#endif
