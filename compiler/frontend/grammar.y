/* The script language's grammar. Every action hands semantic values to the declaration, statement
   and expression compilers and keeps what they return; no action builds code itself.

   The %token lines are written in front of this file from the lexer's table (tokens.def), so the
   token numbers are the lexer's by construction; rules write keywords by their names.

   The parser is bison's yacc.c: LALR(1), default reductions wherever a state has one (so a state
   whose only action is a reduction reduces before the next token is scanned: every mid-rule action
   and every directive's rule relies on that), no LAC, and the globals yychar, yylval and yynerrs.
   Mid-rule actions are named empty rules; an action reads the symbols to the left of its place in
   the enclosing rule as $0, $-1, ... */

%code requires {
#include "compiler/model/SemBase.h"

// Declared here rather than through api.value.type, which would call the handle trivially copyable
// and let yacc.c memcpy the stacks when they grow.
typedef Ref<SemBase> YYSTYPE;
#define YYSTYPE_IS_DECLARED 1
}

%code {
#include "compiler/expressions/Arrays.h"
#include "compiler/expressions/Expressions.h"
#include "compiler/expressions/Namespaces.h"
#include "compiler/frontend/ConditionalCompilation.h"
#include "compiler/frontend/LocalDeclarations.h"
#include "compiler/frontend/Parser.h"
#include "compiler/frontend/Pragmas.h"
#include "compiler/frontend/lexer.h"
#include "compiler/model/ParserError.h"
#include "compiler/model/SrcContext.h"
#include "compiler/model/SymbolUtilities.h"
#include "compiler/statements/Classes.h"
#include "compiler/statements/Exceptions.h"
#include "compiler/statements/ExternalDeclarations.h"
#include "compiler/statements/FlowControlStructures.h"
#include "compiler/statements/Functions.h"
#include "compiler/statements/Modules.h"

#include <string.h>

#define yylex GetToken

// yacc.c cannot move a stack of counted handles when it grows, so the stacks are made at their full
// size in the parse's frame, and filling them is the stack overflow: "memory exhausted", result 2.
#define YYINITDEPTH kMaxParserDepth
#define YYMAXDEPTH kMaxParserDepth
#define yyoverflow(message, states, statesSize, values, valuesSize, size) YYNOMEM

namespace {

typedef Ref<SemBase> V;
const V kNone;

// A literal operand of the compile, wrapped without a location.
V Literal(long value) { return SemValue::New(gContext->GetLiteral(value), nullptr); }

// The nil literal: zero, typed as an object of no particular class.
V NilLiteral() {
  return SemValue::New(gContext->GetLiteral(kIRZeroValue, IRDataType(string(""))), nullptr);
}

}  // namespace

// A true answer of CheckDelegate ends the parse at once, before the reduction completes.
#define CHECK_DELEGATE() do { if (CheckDelegate()) YYABORT; } while (0)
}

%define lr.type lalr
%define lr.default-reduction most
%expect 0

/* Loosest first. */
%left OR
%left AND
%left '=' '<' '>' GE LE NE IS
%left '+' '-'
%left '*' '/' '\\' MOD
%precedence UMINUS NOT
%right '^'
%precedence ISA

%start program

/* yacc.c leaves the global count of syntax errors as the last parse left it. */
%initial-action { yynerrs = 0; ResetHandlerVariables(); }

%%

/* ---- program, methods and parameters ---- */

program
    : global_declarations_opt statements_opt
        { CompileProgram($1, $2); $$ = $1; }
    ;

global_declaration
    : sub_definition        { $$ = $1; }
    | function_definition   { $$ = $1; }
    | class_definition      { $$ = $1; }
    | interface_definition  { $$ = $1; }
    | module_definition     { $$ = $1; }
    | dim_statement         { $$ = $1; }
    | const_declaration     { $$ = $1; }
    ;

global_declarations_opt
    : %empty               { $$ = kNone; }
    | global_declarations  { $$ = $1; }
    ;

global_declarations
    : global_declaration                      { $$ = $1; }
    | global_declarations global_declaration  { $$ = ConcatList($1, $2); }
    ;

/* After the method's name: its scope, into which self and the parameters are declared. */
sub_head_action
    : %empty
        {
          unsigned long table = NewSymTable(LocalStorage, string(""));
          $$ = Literal(static_cast<long>(table));
          AddSelfParameter();
        }
    ;

/* After the header line, before the body: the body compiles inside the method. */
sub_body_action
    : %empty  { CompileFunction($-6, $-3, kNone, $-1); $$ = kNone; }
    ;

sub_definition
    : SUB IDENT sub_head_action '(' parameter_list ')' handles_event_opt EOL sub_body_action
      method_block END SUB EOL
        { $$ = CompileEndFunction($2, $3, $5, $7, $10); CHECK_DELEGATE(); }
    ;

function_head_action
    : %empty
        {
          unsigned long table = NewSymTable(LocalStorage, string(""));
          $$ = Literal(static_cast<long>(table));
          AddSelfParameter();
        }
    ;

function_body_action
    : %empty  { CompileFunction($-8, $-5, $-2, $-1); $$ = kNone; }
    ;

function_definition
    : FUNCTION IDENT function_head_action '(' parameter_list ')' AS return_type handles_event_opt EOL
      function_body_action method_block END FUNCTION EOL
        { $$ = CompileEndFunction($2, $3, $5, $9, $12); CHECK_DELEGATE(); }
    ;

method_body_opt
    : %empty       { $$ = kNone; }
    | method_body  { $$ = $1; }
    ;

method_body
    : method_body_item              { $$ = $1; }
    | method_body method_body_item  { $$ = ConcatCode($1, $2); }
    ;

method_body_item
    : dim_statement      { $$ = $1; }
    | const_declaration  { $$ = $1; }
    | statement          { $$ = $1; }
    ;

/* A method's Finally runs on every way out, also when no handler takes the exception. */
method_block
    : method_body_opt handler_blocks finally_opt
        {
          V finally = $3 ? CompileFinallyBlock($3) : kNone;
          $$ = ConcatCode(ConcatCode($1, $2), finally);
        }
    ;

return_type
    : type_name             { $$ = $1; }
    | type_name array_rank  { $$ = ArrayType($1, $2); }
    ;

basic_type
    : INTEGER  { $$ = BasicType(Token::INTEGER); }
    | STRING   { $$ = BasicType(Token::STRING); }
    | SINGLE   { $$ = BasicType(Token::SINGLE); }
    | DOUBLE   { $$ = BasicType(Token::DOUBLE); }
    | BOOLEAN  { $$ = BasicType(Token::BOOLEAN); }
    | COLOR    { $$ = BasicType(Token::COLOR); }
    | OBJECT   { $$ = BasicType(Token::OBJECT); }
    | CLASS    { $$ = BasicType(Token::CLASS); }
    ;

type_name
    : basic_type  { $$ = $1; }
    | IDENT       { $$ = ClassType($1); }
    ;

external_type_name
    : basic_type  { $$ = $1; }
    | IDENT       { $$ = DeclareParamType($1); }
    ;

/* A Declare Function without "As" and a type. */
external_return_type_opt
    : %empty                   { $$ = kNone; Error(kErrExternalWithoutReturnType); }
    | AS external_return_type  { $$ = $2; }
    ;

external_return_type
    : basic_type  { $$ = $1; }
    | IDENT       { $$ = DeclareReturnType($1); }
    ;

array_rank
    : '(' rank_commas ')'  { $$ = ArrayRank($2); }
    ;

rank_commas
    : %empty           { $$ = kNone; }
    | rank_commas ','  { $$ = ConcatList($1, SemValue::New(gTacOne, nullptr)); }
    ;

parameter_type
    : AS type_name             { $$ = $2; }
    | array_rank AS type_name  { $$ = ArrayType($3, $1); }
    ;

parameter_modifier
    : BYVAL       { $$ = SemIdentifier::New(string("BYVAL")); }
    | BYREF       { $$ = SemIdentifier::New(string("BYREF")); }
    | ASSIGNS     { $$ = SemIdentifier::New(string("ASSIGNS")); }
    | EXTENDS     { $$ = SemIdentifier::New(string("EXTENDS")); }
    | PARAMARRAY  { $$ = SemIdentifier::New(string("PARAMARRAY")); }
    | OPTIONAL    { $$ = SemIdentifier::New(string("OPTIONAL")); }
    ;

parameter_modifiers
    : %empty                                  { $$ = kNone; }
    | parameter_modifiers parameter_modifier  { $$ = ConcatList($1, $2); }
    ;

default_value_opt
    : %empty                { $$ = kNone; }
    | '=' constant_literal  { $$ = $2; }
    ;

parameter
    : parameter_modifiers member_name parameter_type default_value_opt
        { $$ = CompileParameter($1, $2, $3, $4); }
    ;

parameter_list
    : %empty                        { $$ = kNone; }
    | parameter                     { $$ = $1; }
    | parameter_list ',' parameter  { $$ = ConcatSemBase($1, $3); }
    ;

handler_blocks
    : %empty                        { $$ = kNone; }
    | handler_blocks handler_block  { $$ = ConcatCode($1, $2); }
    ;

handler_block
    : handler_keyword EOL statements_opt
        { $$ = CompileExceptionBlock($3, kNone, kNone); }
    ;

/* After "Catch name": the name is a RuntimeException for the handler's statements. */
handler_variable_action
    : %empty
        {
          $-1->SetType(IRDataType(string("RuntimeException")));
          $$ = OpenHandlerVariable($-1);
        }
    ;

handler_block
    : handler_keyword IDENT EOL handler_variable_action statements_opt
        { CloseHandlerVariable(); $$ = CompileExceptionBlock($5, $4, kNone); }
    ;

/* After "Catch name As type". */
handler_typed_variable_action
    : %empty
        {
          $-3->SetType($-1);
          $$ = OpenHandlerVariable($-3);
        }
    ;

handler_block
    : handler_keyword IDENT AS type_name EOL handler_typed_variable_action statements_opt
        { CloseHandlerVariable(); $$ = CompileExceptionBlock($7, $6, $4); }
    ;

handler_keyword
    : EXCEPTION  { $$ = $1; }
    | CATCH      { $$ = $1; }
    ;

finally_block
    : FINALLY EOL statements_opt  { $$ = $3; }
    ;

finally_opt
    : %empty         { $$ = kNone; }
    | finally_block  { $$ = $1; }
    ;

member_name
    : IDENT            { $$ = $1; }
    | ME               { $$ = CompileMeParam(); }
    | keyword_as_name  { $$ = CompileReservedIdentifier(); }
    ;

/* Accepted as declared names only to report them. */
keyword_as_name
    : CATCH      { $$ = $1; }
    | EACH       { $$ = $1; }
    | EVENT      { $$ = $1; }
    | FINALLY    { $$ = $1; }
    | IN         { $$ = $1; }
    | LIB        { $$ = $1; }
    | SUPER      { $$ = $1; }
    | TRY        { $$ = $1; }
    | CALL       { $$ = $1; }
    | OBJECT     { $$ = $1; }
    | ADDRESSOF  { $$ = $1; }
    | DELEGATE   { $$ = $1; }
    ;

/* Each name followed by its own bounds, one flat list. */
declared_name
    : member_name array_bounds_opt  { $$ = ConcatList($1, $2); }
    ;

declared_names
    : declared_name                     { $$ = $1; }
    | declared_names ',' declared_name  { $$ = ConcatList($1, $3); }
    ;

/* x() has the single bound -1. */
bounds_opt
    : %empty           { $$ = Literal(-1); }
    | expression_list  { $$ = ParenthesizedArguments($1); }
    ;

array_bounds_opt
    : %empty              { $$ = kNone; }
    | '(' bounds_opt ')'  { $$ = $2; }
    ;

constant_literal
    : INTLIT        { $$ = $1; }
    | FLOATLIT      { $$ = $1; }
    | '-' INTLIT    { $$ = CompileNegation($2); }
    | '-' FLOATLIT  { $$ = CompileNegation($2); }
    | COLORLIT      { $$ = $1; }
    | STRLIT        { $$ = $1; }
    | TRUE_KW       { $$ = $1; }
    | FALSE_KW      { $$ = $1; }
    | IDENT
        { $$ = CompileLookup($1, kNone, kNone, ValueRequired, kErrUnknownName, false); CHECK_DELEGATE(); }
    | NIL           { $$ = NilLiteral(); }
    ;

/* ---- declarations ---- */

const_declaration
    : CONST IDENT '=' constant_literal EOL  { $$ = CompileConst($2, $4); }
    ;

dim_clause
    : declared_names AS type_name
        { $$ = CompileDeclaration($1, $3, kNone); }
    | declared_names AS NEW type_name arguments_opt
        { $$ = CompileDeclaration($1, $4, CompileNew($4, $5, true)); }
    | declared_names AS type_name '=' expression
        { $$ = CompileDeclaration($1, $3, $5); }
    ;

dim_clauses
    : dim_clause                  { $$ = $1; }
    | dim_clauses ',' dim_clause  { $$ = ConcatCode($1, $3); }
    ;

/* The temporaries of its initial values and new arrays go at its end, as a statement's do: else
   the array a Dim made stays held after its variable gave it up. */
dim_statement
    : DIM dim_clauses EOL  { $$ = CompileDebugEntry(FilterTemporaryVariables($2)); }
    ;

/* A scratch scope for the routine's parameter names, so two Declares never clash. */
external_sub_action
    : %empty  { NewSymTable(LocalStorage, string("")); $$ = kNone; }
    ;

external_declaration
    : SUB IDENT external_sub_action LIB library_name alias_opt external_parameters_opt inline68k_opt
        { $$ = CompileExternDeclaration($2, $5, $6, $7, kNone); PopSymTable(); }
    ;

external_function_action
    : %empty  { NewSymTable(LocalStorage, string("")); $$ = kNone; }
    ;

external_declaration
    : FUNCTION IDENT external_function_action LIB library_name alias_opt external_parameters_opt
      external_return_type_opt inline68k_opt
        { $$ = CompileExternDeclaration($2, $5, $6, $7, $8); PopSymTable(); }
    ;

library_name
    : STRLIT  { $$ = $1; }
    | IDENT   { $$ = CompileExternLib($1); }
    ;

alias_opt
    : %empty        { $$ = kNone; }
    | IDENT STRLIT  { $$ = CompileExternAlias($1, $2); }
    ;

external_parameter
    : parameter_modifiers member_name AS external_type_name default_value_opt
        { $$ = CompileParameter($1, $2, $4, $5); }
    ;

external_parameter_list
    : %empty                                          { $$ = kNone; }
    | external_parameter                              { $$ = $1; }
    | external_parameter_list ',' external_parameter  { $$ = ConcatList($1, $3); }
    ;

external_parameters_opt
    : %empty                           { $$ = kNone; }
    | '(' external_parameter_list ')'  { $$ = $2; }
    ;

inline68k_opt
    : %empty           { $$ = kNone; }
    | inline68k_clause { $$ = $1; }
    ;

inline68k_clause
    : INLINE68K '(' STRLIT ')'  { $$ = kNone; }
    ;

class_head_action
    : %empty  { $$ = CompileClass($-1); }
    ;

class_definition
    : CLASS IDENT EOL class_head_action class_members_opt END CLASS EOL
        { $$ = CompileEndClass($2, $4, $5); }
    ;

class_members_opt
    : %empty         { $$ = kNone; }
    | class_members  { $$ = $1; }
    ;

class_members
    : class_member                { $$ = $1; }
    | class_members class_member  { $$ = ConcatList($1, $2); }
    ;

class_member
    : property_declaration              { $$ = $1; }
    | inherits_clause                   { $$ = $1; }
    | implements_clause                 { $$ = $1; }
    | member_sub                        { $$ = $1; }
    | member_function                   { $$ = $1; }
    | event_declaration                 { $$ = $1; }
    | DECLARE external_declaration EOL  { $$ = $2; }
    | access_opt const_declaration      { $$ = $2; }
    ;

property_declaration
    : property_clause  { $$ = $1; }
    ;

property_clause
    : access_opt dim_opt member_name array_bounds_opt AS type_name EOL
        { $$ = CompileProperty($3, $4, $6); VerifyMemberDeclaredOnce($3); }
    ;

/* The access keywords were read by the pre-scan. */
access_opt
    : %empty     { $$ = kNone; }
    | PUBLIC     { $$ = kNone; }
    | PRIVATE    { $$ = kNone; }
    | PROTECTED  { $$ = kNone; }
    ;

dim_opt
    : %empty  { $$ = kNone; }
    | DIM     { $$ = kNone; }
    ;

inherits_clause
    : INHERITS IDENT EOL   { $$ = CompileInheritance($2, kNone); }
    | INHERITS OBJECT EOL  { $$ = kNone; }
    ;

implements_clause
    : IMPLEMENTS IDENT EOL  { $$ = CompileImplements($2); }
    ;

member_sub
    : access_opt sub_definition  { $$ = $2; }
    ;

member_function
    : access_opt function_definition  { $$ = $2; }
    ;

handles_event_opt
    : %empty          { $$ = kNone; }
    | HANDLES EVENT   { $$ = SemValue::New(gTacTrue, nullptr); }
    ;

interface_head_action
    : %empty
        {
          unsigned long table = NewSymTable(ObjectStorage, string(""));
          $$ = Literal(static_cast<long>(table));
        }
    ;

interface_definition
    : INTERFACE IDENT EOL interface_head_action interface_members_opt END INTERFACE EOL
        { $$ = CompileInterface($2, kNone); }
    ;

interface_members_opt
    : %empty             { $$ = kNone; }
    | interface_members  { $$ = $1; }
    ;

interface_members
    : interface_member                    { $$ = $1; }
    | interface_members interface_member  { $$ = ConcatList($1, $2); }
    ;

interface_member
    : interface_sub       { $$ = $1; }
    | interface_function  { $$ = $1; }
    ;

interface_sub_action
    : %empty  { NewSymTable(LocalStorage, string("")); $$ = kNone; }
    ;

interface_sub
    : SUB IDENT interface_sub_action '(' parameter_list ')' EOL
        { $$ = kNone; PopSymTable(); }
    ;

interface_function_action
    : %empty  { NewSymTable(LocalStorage, string("")); $$ = kNone; }
    ;

interface_function
    : FUNCTION IDENT interface_function_action '(' parameter_list ')' AS return_type EOL
        { $$ = kNone; PopSymTable(); }
    ;

event_action
    : %empty  { NewSymTable(LocalStorage, string("")); $$ = kNone; }
    ;

event_declaration
    : NEW EVENT event_action IDENT '(' parameter_list ')' event_return_type_opt EOL
        { $$ = CompileEvent($4, $6, $8, kNone); PopSymTable(); }
    ;

event_return_type_opt
    : %empty          { $$ = kNone; }
    | AS return_type  { $$ = $2; }
    ;

module_head_action
    : %empty  { $$ = CompileModule($-1); }
    ;

module_definition
    : MODULE IDENT EOL module_head_action module_members_opt END MODULE EOL
        { $$ = CompileEndModule($4, $5); }
    ;

module_members_opt
    : %empty          { $$ = kNone; }
    | module_members  { $$ = $1; }
    ;

module_members
    : module_member                 { $$ = $1; }
    | module_members module_member  { $$ = ConcatList($1, $2); }
    ;

module_member
    : property_declaration          { $$ = $1; }
    | member_sub                    { $$ = $1; }
    | member_function               { $$ = $1; }
    | access_opt const_declaration  { $$ = $2; }
    | access_opt class_definition   { $$ = $2; }
    ;

/* ---- expressions ---- */

/* What every user but a list reads: "(())" is null here, no value, as "()" is. */
expression
    : list_item  { if (IsNoValue($1)) $$ = kNone; }
    ;

/* An expression as a list's item: "(())" is the no-value kind here, which an argument list
   reports. */
list_item
    : INTLIT    { $$ = $1; CHECK_DELEGATE(); }
    | FLOATLIT  { $$ = $1; CHECK_DELEGATE(); }
    | STRLIT    { $$ = CompileStringLiteral($1); CHECK_DELEGATE(); }
    | TRUE_KW   { $$ = $1; CHECK_DELEGATE(); }
    | FALSE_KW  { $$ = $1; CHECK_DELEGATE(); }
    | COLORLIT  { $$ = $1; CHECK_DELEGATE(); }
    | NIL       { $$ = NilLiteral(); }
    | reference { $$ = $1; CHECK_DELEGATE(); }
    | expression AND expression  { $$ = CompileAnd($1, $3); CHECK_DELEGATE(); }
    | expression OR expression   { $$ = CompileOr($1, $3); CHECK_DELEGATE(); }
    | expression '>' expression  { $$ = CompileBinop($1, kOpGreater, $3); CHECK_DELEGATE(); }
    | expression '<' expression  { $$ = CompileBinop($1, kOpLess, $3); CHECK_DELEGATE(); }
    | expression '=' expression  { $$ = CompileBinop($1, kOpEqual, $3); CHECK_DELEGATE(); }
    | expression GE expression   { $$ = CompileBinop($1, kOpGreaterEqual, $3); CHECK_DELEGATE(); }
    | expression LE expression   { $$ = CompileBinop($1, kOpLessEqual, $3); CHECK_DELEGATE(); }
    | expression NE expression   { $$ = CompileBinop($1, kOpNotEqual, $3); CHECK_DELEGATE(); }
    | expression '+' expression  { $$ = CompileBinop($1, kOpAdd, $3); CHECK_DELEGATE(); }
    | expression '-' expression  { $$ = CompileBinop($1, kOpSubtract, $3); CHECK_DELEGATE(); }
    | expression '*' expression  { $$ = CompileBinop($1, kOpMultiply, $3); CHECK_DELEGATE(); }
    | expression '/' expression  { $$ = CompileBinop($1, kOpDivide, $3); CHECK_DELEGATE(); }
    | expression '\\' expression { $$ = CompileBinop($1, kOpIntegerDivide, $3); CHECK_DELEGATE(); }
    | expression MOD expression  { $$ = CompileBinop($1, kOpModulo, $3); CHECK_DELEGATE(); }
    | expression '^' expression  { $$ = CompileBinop($1, kOpPower, $3); CHECK_DELEGATE(); }
    | expression IS expression   { $$ = CompileIs($1, $3); CHECK_DELEGATE(); }
    | '-' expression %prec UMINUS  { $$ = CompileNegation($2); CHECK_DELEGATE(); }
    | NOT expression               { $$ = CompileNot($2); CHECK_DELEGATE(); }
    | expression ISA IDENT         { $$ = CompileIsA($1, ClassType($3)); }
    | expression ISA OBJECT        { $$ = CompileIsA($1, kNone); }
    | CLASS IDENT                  { $$ = CompileClassReference($2); }
    | parenthesized_list           { $$ = ParenthesizedOperand($1); CHECK_DELEGATE(); }
    | ARRAY parenthesized_list
        { $$ = CompileArrayFactory(ParenthesizedArguments($2), IRDataType(NullType)); CHECK_DELEGATE(); }
    | addressof_expression         { $$ = $1; CHECK_DELEGATE(); }
    | BADSTRING
        { $$ = $1; Error(kErrUnterminatedString, $1->Location()); CHECK_DELEGATE(); }
    ;

/* Resolved as soon as read, left to right. */
reference
    : IDENT arguments_opt
        { $$ = CompileLookup($1, $2, kNone, ValueRequired, kErrUnknownName, false); }
    | reference '.' IDENT arguments_opt
        { $$ = CompileScopeLookup($1, $3, $4, kNone, ValueRequired); }
    | SELF                    { $$ = CompileSelf(); }
    | ME                      { $$ = CompileMe(); }
    | SUPER                   { $$ = CompileSuper(); }
    | NEW IDENT arguments_opt { $$ = CompileNew(ClassType($2), $3, true); }
    ;

/* An item with no value: alone it is the list, which its user decides on; else error 2. */
expression_list
    : list_item                      { $$ = ListItem($1); }
    | expression_list ',' list_item  { $$ = JoinListItems($1, $3); }
    ;

expression_list_opt
    : %empty           { $$ = kNone; }
    | expression_list  { $$ = $1; }
    ;

expression_opt
    : %empty      { $$ = kNone; }
    | expression  { $$ = $1; }
    ;

parenthesized_list
    : '(' expression_list_opt ')'  { $$ = $2; }
    ;

/* f and f() look the name up alike. */
arguments_opt
    : %empty              { $$ = kNone; }
    | parenthesized_list  { $$ = ParenthesizedArguments($1); }
    ;

addressof_expression
    : ADDRESSOF IDENT                { $$ = CompileAddressOf($2); }
    | ADDRESSOF reference '.' IDENT  { $$ = CompileAddressOf($2, $4); }
    ;

/* ---- assignments and loops ---- */

assignment
    : IDENT arguments_opt ASSIGN expression
        { $$ = CompileLookup($1, $2, $4, NoValue, kErrUnknownName, false); }
    | reference '.' IDENT arguments_opt ASSIGN expression
        { $$ = CompileScopeLookup($1, $3, $4, $6, NoValue); }
    ;

for_statement
    : for_to_statement      { $$ = $1; }
    | for_downto_statement  { $$ = $1; }
    | for_each_statement    { $$ = $1; }
    ;

/* At the end of the For line: the exit label is pushed before the body is read. */
for_to_action
    : %empty  { $$ = CompileForLoop($-6, $-4); }
    ;

for_to_statement
    : FOR IDENT '=' expression TO expression step_opt EOL for_to_action statements_opt NEXT
      next_name_opt EOL
        { $$ = CompileNext($2, $9, false, $6, $7, $10, $12); }
    ;

for_downto_action
    : %empty  { $$ = CompileForLoop($-6, $-4); }
    ;

for_downto_statement
    : FOR IDENT '=' expression DOWNTO expression step_opt EOL for_downto_action statements_opt NEXT
      next_name_opt EOL
        { $$ = CompileNext($2, $9, true, $6, $7, $10, $12); }
    ;

for_each_action
    : %empty  { $$ = CompileForEachLoop($-3, $-1); }
    ;

for_each_statement
    : FOR EACH IDENT IN expression EOL for_each_action statements_opt NEXT next_name_opt EOL
        { $$ = CompileNextEachLoop($3, $5, $7, $8, $10); }
    ;

step_opt
    : %empty           { $$ = kNone; }
    | STEP expression  { $$ = NoEmptyOperand($2); }
    ;

next_name_opt
    : %empty  { $$ = kNone; }
    | IDENT   { $$ = $1; }
    ;

while_action
    : %empty  { $$ = CompileWhileLoop($-1); }
    ;

while_statement
    : WHILE expression EOL while_action statements_opt WEND EOL
        { $$ = CompileWend($2, $4, $5); }
    ;

do_action
    : %empty  { $$ = CompileDoLoop($-1); }
    ;

do_statement
    : DO until_opt EOL do_action statements_opt LOOP until_opt EOL
        { $$ = CompileLoopUntil($2, $4, $5, $7); }
    ;

until_clause
    : UNTIL expression  { $$ = NoEmptyOperand($2); }
    ;

until_opt
    : %empty        { $$ = kNone; }
    | until_clause  { $$ = $1; }
    ;

exit_statement
    : EXIT  { $$ = CompileExit(); }
    ;

/* ---- conditionals, Select Case and Try ---- */

if_statement
    : block_if        { $$ = $1; }
    | single_line_if  { $$ = $1; }
    ;

/* After the If line's end: the head is located at the If line. */
block_if_action
    : %empty  { $$ = CompileIf($-2); }
    ;

block_if
    : IF expression then_opt EOL block_if_action statements_opt elseif_blocks_opt else_block_opt
      end_if EOL
        { $$ = CompileEndIf($2, $5, $6, $7, $8); }
    ;

single_line_if
    : IF expression then_opt simple_statement single_line_else_opt EOL
        { $$ = CompileEndIf($2, kNone, $4, kNone, $5); }
    ;

/* A missing Then is reported and the If compiles as if it were there. */
then_opt
    : %empty  { $$ = kNone; Error(kErrIfWithoutThen); }
    | THEN    { $$ = $1; }
    ;

single_line_else_opt
    : %empty            { $$ = kNone; }
    | single_line_else  { $$ = $1; }
    ;

single_line_else
    : ELSE simple_statement  { $$ = $2; }
    ;

end_if
    : END IF  { $$ = $1; }
    | END     { $$ = $1; }
    ;

else_block
    : ELSE EOL statements_opt  { $$ = $3; }
    ;

else_block_opt
    : %empty      { $$ = kNone; }
    | else_block  { $$ = $1; }
    ;

elseif_block
    : ELSEIF expression THEN EOL statements_opt  { $$ = CompileElseIf($2, $5); }
    ;

elseif_blocks_opt
    : %empty         { $$ = kNone; }
    | elseif_blocks  { $$ = $1; }
    ;

elseif_blocks
    : elseif_block                { $$ = $1; }
    | elseif_blocks elseif_block  { $$ = ConcatCode($1, $2); }
    ;

select_statement
    : select_head case_blocks_opt end_select EOL  { $$ = CompileEndSelect($1, $2); }
    ;

end_select
    : END SELECT  { $$ = $1; }
    | END         { $$ = $1; }
    ;

case_blocks_opt
    : %empty       { $$ = kNone; }
    | case_blocks  { $$ = $1; }
    ;

case_blocks
    : case_block              { $$ = $1; }
    | case_blocks case_block  { $$ = ConcatCode($1, $2); }
    ;

/* The head of a clause: the debugger entry of its Case line. */
case_action
    : %empty  { $$ = CompileDebugEntry(SemCode::New(IRDataType(NullType), nullptr)); }
    ;

case_block
    : CASE case_tests EOL case_action statements_opt  { $$ = CompileCase($2, $4, $5); }
    ;

case_else_action
    : %empty  { $$ = CompileDebugEntry(SemCode::New(IRDataType(NullType), nullptr)); }
    ;

case_block
    : CASE ELSE EOL case_else_action statements_opt  { $$ = CompileCaseElse($4, $5); }
    ;

else_case_action
    : %empty  { $$ = CompileDebugEntry(SemCode::New(IRDataType(NullType), nullptr)); }
    ;

case_block
    : ELSE EOL else_case_action statements_opt  { $$ = CompileCaseElse($3, $4); }
    ;

/* Tried in source order; the first that holds decides. */
case_tests
    : case_test                 { $$ = $1; }
    | case_tests ',' case_test  { $$ = CompileOr($1, $3); }
    ;

case_test
    : IS '>' expression  { $$ = CompileBinop(PeekSelectExpr(), kOpGreater, $3); }
    | IS '<' expression  { $$ = CompileBinop(PeekSelectExpr(), kOpLess, $3); }
    | IS '=' expression  { $$ = CompileBinop(PeekSelectExpr(), kOpEqual, $3); }
    | IS GE expression   { $$ = CompileBinop(PeekSelectExpr(), kOpGreaterEqual, $3); }
    | IS LE expression   { $$ = CompileBinop(PeekSelectExpr(), kOpLessEqual, $3); }
    | IS NE expression   { $$ = CompileBinop(PeekSelectExpr(), kOpNotEqual, $3); }
    | expression TO expression
        {
          // the upper bound first, so its errors come first; the lower is tested first at run time
          V upper = CompileBinop(PeekSelectExpr(), kOpLessEqual, $3);
          V lower = CompileBinop(PeekSelectExpr(), kOpGreaterEqual, $1);
          $$ = CompileAnd(lower, upper);
        }
    | expression  { $$ = CompileBinop(PeekSelectExpr(), kOpEqual, $1); }
    ;

select_head
    : SELECT CASE expression EOL  { $$ = CompileSelectCase($3); }
    ;

end_try
    : END TRY  { $$ = $1; }
    | END      { $$ = $1; }
    ;

try_action
    : %empty  { $$ = CompileTry(); }
    ;

/* The Finally statements run on every way out of the Try, also when no clause takes the
   exception. */
try_statement
    : TRY EOL try_action statements_opt handler_blocks finally_opt end_try EOL
        {
          V finally = $6 ? CompileFinallyBlock($6) : kNone;
          V rest = ConcatCode($5, finally);
          V body = ConcatCode($4, rest);
          $$ = CompileEndTry($3, body);
        }
    ;

/* ---- simple statements, statement lists and directives ---- */

label_statement
    : IDENT ':' EOL  { $$ = CompileLabel($1); }
    ;

goto_statement
    : GOTO IDENT  { $$ = CompileGoto($2); }
    ;

return_statement
    : RETURN expression_opt  { $$ = CompileReturn($2); }
    ;

redim_statement
    : REDIM IDENT parenthesized_list
        {
          V target = CompileLookup($2, kNone, kNone, ValueRequired, kErrUnknownName, false);
          $$ = CompileRedim(target, ParenthesizedArguments($3));
        }
    | REDIM reference '.' IDENT parenthesized_list
        {
          V target = CompileScopeLookup($2, $4, kNone, kNone, ValueRequired);
          $$ = CompileRedim(target, ParenthesizedArguments($5));
        }
    ;

call_statement
    : IDENT expression_list_opt
        { $$ = CompileLookup($1, OperandItems($2), kNone, NoValue, kErrUnknownName, false); }
    | reference '.' IDENT expression_list_opt
        { $$ = CompileScopeLookup($1, $3, OperandItems($4), kNone, NoValue); }
    ;

raise_statement
    : RAISE expression  { $$ = CompileRaiseException($2); }
    ;

/* With Call a function's result may be dropped. */
call_keyword_statement
    : CALL IDENT expression_list_opt
        { $$ = CompileLookup($2, OperandItems($3), kNone, ValueOptional, kNoCompileError, true); }
    | CALL reference '.' IDENT expression_list_opt
        { $$ = CompileScopeLookup($2, $4, OperandItems($5), kNone, ValueOptional); }
    ;

/* Temporaries live until the end of their statement. */
simple_statement
    : exit_statement          { $$ = $1; }
    | goto_statement          { $$ = $1; }
    | call_statement          { $$ = FilterTemporaryVariables($1); }
    | return_statement        { $$ = $1; }
    | redim_statement         { $$ = FilterTemporaryVariables($1); }
    | raise_statement         { $$ = $1; }
    | assignment              { $$ = FilterTemporaryVariables($1); }
    | call_keyword_statement  { $$ = FilterTemporaryVariables($1); }
    ;

statement
    : simple_statement EOL              { $$ = CompileDebugEntry($1); }
    | do_statement                      { $$ = $1; }
    | for_statement                     { $$ = $1; }
    | while_statement                   { $$ = $1; }
    | if_statement                      { $$ = $1; }
    | select_statement                  { $$ = $1; }
    | try_statement                     { $$ = $1; }
    | label_statement                   { $$ = CompileDebugEntry($1); }
    | pragma_directive                  { $$ = $1; }
    | hash_if_directive                 { $$ = $1; }
    | hash_else_directive               { $$ = $1; }
    | hash_elseif_directive             { $$ = $1; }
    | hash_endif_directive              { $$ = $1; }
    | DECLARE external_declaration EOL  { $$ = $2; }
    ;

statements_opt
    : %empty      { $$ = kNone; }
    | statements  { $$ = $1; CHECK_DELEGATE(); }
    ;

statements
    : statement             { $$ = $1; CHECK_DELEGATE(); }
    | statements statement  { $$ = ConcatCode($1, $2); }
    ;

pragma_directive
    : HASH_PRAGMA IDENT pragma_arguments EOL  { $$ = CompilePragma($2, $3); }
    ;

/* Only True gives a value; the list forms are accepted and dropped. */
pragma_arguments
    : %empty                      { $$ = kNone; }
    | TRUE_KW                     { $$ = SemValue::New(gTacOne, nullptr); }
    | FALSE_KW                    { $$ = kNone; }
    | IDENT ',' STRLIT ',' STRLIT { $$ = kNone; }
    | IDENT ',' IDENT ',' STRLIT  { $$ = kNone; }
    ;

/* Each directive reduces right after its line end, before the next token is scanned, so the
   lexer can skip a branch that is not taken. */
hash_if_directive
    : HASH_IF expression hash_then_opt EOL  { $$ = kNone; CompileConditionalIf($2); }
    ;

hash_elseif_directive
    : HASH_ELSEIF expression hash_then_opt EOL  { $$ = kNone; CompileConditionalElseIf($2); }
    ;

hash_then_opt
    : %empty  { $$ = kNone; }
    | THEN    { $$ = $1; }
    ;

hash_else_directive
    : HASH_ELSE EOL  { $$ = kNone; CompileConditionalElse(); }
    ;

hash_endif_directive
    : HASH_ENDIF EOL  { $$ = kNone; CompileConditionalEndIf(); }
    ;

%%

void yyerror(const char* message) {
  gContext->failed = true;
  if (!gContext->delegate) return;
  // bison's own words for the two failures; any other message is a syntax error
  bool overflow = strcmp(message, "memory exhausted") == 0;
  CompileErrorCode code = overflow ? kErrParserStackOverflow : kErrSyntaxError;
  gContext->delegate->CompilerError(CompileError(code, SourceLocation(current_line())));
}
