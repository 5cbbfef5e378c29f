// The parser and what sits between it and the code generator: the progress check through the
// compiler delegate, the assembly of the whole program's code, and the two statement wrappers.
#ifndef VQ_COMPILER_FRONTEND_PARSER_H
#define VQ_COMPILER_FRONTEND_PARSER_H

#include <typeinfo>

#include "compiler/model/SemBase.h"
#include "compiler/model/SymbolUtilities.h"
#include "foundation/Ref.h"

// Deeper nesting is a compile error (5), not a stack overflow of the host. The parser's stacks live
// at this size in its frame from the start: yacc.c cannot move a stack of counted handles.
constexpr int kMaxParserDepth = 10000;

// Parses the text that InitLexer was given, in gContext: 0 accepted (whatever semantic errors the
// actions reported), 1 a syntax error or a stop asked by the delegate, 2 the stacks ran out.
int yyparse();
// Marks the compile failed and, with a delegate, reports error 5 for bison's stack exhaustion and
// error 1 for anything else, at the current line.
void yyerror(const char* message);
extern int yychar;
extern int yynerrs;

// Whether the compile should stop: the delegate's progress answer, or without a delegate whether an
// error has been reported.
bool CheckDelegate();

// The start rule's action: fills gContext->programCode with the main program (start-up, top-level
// initialisation, main statements, the uncaught-exception handler, global cleanup, shutdown) followed
// by every method body. Always null.
Ref<SemBase> CompileProgram(Ref<SemBase> declarations, Ref<SemBase> statements);

// A debugger line entry in front of the code when the compile has a debugger target and debugCode
// is on; otherwise the code itself.
Ref<SemBase> CompileDebugEntry(Ref<SemBase> code);

// The statement's code followed by the release of the temporaries it made; the code itself when it
// made none. When a release may run a destructor, a handler block behind the releases sees that a
// raise in the statement or in a release still releases every temporary before it goes on.
Ref<SemBase> FilterTemporaryVariables(Ref<SemBase> code);

// "No value", a value kind of its own that only lists keep. An item of a parenthesised list that
// is the empty parenthesis "()" has no value; so has a parenthesis around a list of that item
// alone, "(())", though it is not "()". A list of such an item alone is the item itself, so that
// arguments tell "(())" from "()". Every other user of an expression reads the kind as null, "()".
// Nothing but the kind and where it lies: no type, no code, no operand.
class SemNoValue final : public SemBase {
 public:
  static Ref<SemBase> New(bool enclosed, SourceLocation const& location);

  string toString() const override;
  Ref<SemBase> Clone() override;

  // "(())" and deeper: not the empty parenthesis itself.
  bool enclosed = false;

 private:
  SemNoValue() : SemBase(SemTag('N', 'o', 'V', 'l')) {}
};

// Asked of every expression, so inline. The class is final, so its type's one record tells it:
// cheaper than a cast that searches the hierarchy.
inline SemNoValue* NoValueOf(Ref<SemBase> const& value) {
  return value && &typeid(*value) == &typeid(SemNoValue) ? static_cast<SemNoValue*>(&*value) : nullptr;
}
inline bool IsNoValue(Ref<SemBase> const& value) { return NoValueOf(value) != nullptr; }
// An item of a list as the grammar hands it over: "()" (null) becomes the no-value item.
Ref<SemBase> ListItem(Ref<SemBase> item);
// A list joined from items: error 2 at the line of each item with no value, which drops out.
Ref<SemBase> JoinListItems(Ref<SemBase> items, Ref<SemBase> item);
// A parenthesised list read as arguments, bounds or Array items: an item with no value alone is
// error 2 at its line and gives no items; anything else is the items as they stand.
Ref<SemBase> ParenthesizedArguments(Ref<SemBase> list);
// A parenthesised list read as an operand: "()" is null; a list of an item with no value alone is
// the no-value kind "(())", which a list keeps as its item; anything else is the list.
Ref<SemBase> ParenthesizedOperand(Ref<SemBase> list);
// A list read as the operands of a statement-form call: "()" alone is no operands, as it is the
// call's empty argument list; any other item with no value alone is error 2 at its line, as in an
// argument list, and gives no items.
Ref<SemBase> OperandItems(Ref<SemBase> list);

// A clause whose absence means something (Step 1, no Until condition): "()" there is error 2 at
// the current line, not the clause left out. The value itself, which may be null.
Ref<SemBase> NoEmptyOperand(Ref<SemBase> value);

// The local table of the main program's handler variables (the uncaught-exception handler's, and
// those of Catch and Finally among the main statements): the frame walk stores an exception at a
// frame offset, and main's other temporaries are globals. Made on the first call of a compile,
// under the global table, without becoming current; main names it with a Symbols line.
Ref<SymbolTable> MainHandlerTable();
unsigned long MainHandlerTableIndex();
// At the end of a compile: the table, its catch variables and temporaries go with the compile.
void ReleaseMainHandlerTable();
// A new temporary of the type in that table, recorded among the code value's temporaries.
Ref<SemBase> NewMainHandlerTemp(Ref<SemBase> code, IRDataType const& type);

#endif
