// Calls by each dispatch method, argument passing, and the choice among overloads.
#ifndef VQ_COMPILER_EXPRESSIONS_FUNCTIONCALLS_H
#define VQ_COMPILER_EXPRESSIONS_FUNCTIONCALLS_H

#include "compiler/expressions/Expressions.h"
#include "compiler/model/DeclarationTable.h"
#include "compiler/model/InterRep.h"
#include "compiler/model/ParserError.h"
#include "compiler/model/SemBase.h"
#include "foundation/Ref.h"
#include "foundation/SimpleVector.h"

// A code value of the method's return type whose result is the result temporary (none for a Sub).
Ref<SemBase> CompileCall(FunctionDeclaration* method, Ref<SemBase> args);
// The same for a method named through a class: no virtual dispatch.
Ref<SemBase> CompileStaticCall(FunctionDeclaration* method, Ref<SemBase> args);
// The link name a call of the method, or its address, binds to. A script's Declare binds to the
// linker's unbound raiser: no library is loaded that could hold what it names, and its name or
// Alias could spell a routine of the engine or a mangled method of the script itself.
string CalleeLinkName(FunctionDeclaration* method);
void CallNormal(FunctionDeclaration* method, Ref<SemBase> args, TacAddr const* result, Ref<SemBase> code);
void CallVtable(FunctionDeclaration* method, Ref<SemBase> args, TacAddr const* result, Ref<SemBase> code);
void CallEvent(FunctionDeclaration* method, Ref<SemBase> args, TacAddr const* result, Ref<SemBase> code);
void CallHardCodedAddress(FunctionDeclaration* method, Ref<SemBase> args, TacAddr const* result,
                          Ref<SemBase> code);
void PushAllArguments(FunctionDeclaration* method, Ref<SemBase> args, Ref<SemBase> code);
Ref<SemBase> PushOneArgument(IRDataType paramType, Ref<SemBase> arg, Ref<SemBase> code);
// Unlock of a reference-counted result temporary before it receives a new value.
void ResetReturnTemp(TacAddr const* temp, Ref<SemBase> code);

// error may be null; otherwise the caller's working code, updated with the reason nothing fits.
FunctionDeclaration* SelectAppropriateVariant(Ref<SimpleVector<FunctionDeclaration*> > candidates,
                                              Ref<SemBase> args, FunctionResultMode mode,
                                              CompileErrorCode* error);
CompileErrorCode IsLegalMethodVariant(FunctionDeclaration* method, Ref<SemBase> args, FunctionResultMode mode);
bool ParamAndArgAreCompatible(IRDataType const& paramType, Ref<SemBase> arg, int* cost);
int CountParameterDefaults(FunctionDeclaration* method);
int CountCallConversions(FunctionDeclaration* method, SimpleVector<Ref<SemBase> >& args);
// -1 a preferred, 1 b preferred, 0 neither.
int CompareMethodVariants(FunctionDeclaration* a, FunctionDeclaration* b, Ref<SemBase> args);

// The candidates of an overload group, in the order they were found.
typedef Ref<SimpleVector<FunctionDeclaration*> > MethodCandidates;
// The items of an argument value in order: none, the one value, or a list's items.
SimpleVector<Ref<SemBase> > ArgumentItems(Ref<SemBase> args);
// A copy of what overload choice reads of a value (its kind, type, result and constant), without
// its code: a probe's list may chain it where the value itself must stay free, and a long chain
// o.M(1).M(1)... then copies no earlier code at each step.
Ref<SemBase> ChoiceStandIn(Ref<SemBase> value);
// Overload choice runs on ChoiceArguments, a list of stand-ins (of the receiver, which may be
// empty, extra, the arguments and the assigned value), and only the accepted call's list,
// AcceptedArguments, takes the values themselves: a long o.M(1).M(1)... chain or F(F(...)) nest
// copies no earlier code, and the values stay whole for the lookups after a refusal. A receiver
// alone is read as it stands. The caller's argument list stays as it was: its items join as the
// chain they already form, and where an assigned value would be linked behind the last of them
// they join as copies (an assignment ends its chain). The accepted list spans what the choice
// list spanned.
Ref<SemBase> ChoiceArguments(Ref<SemBase> receiver, Ref<SemBase> extra, Ref<SemBase> args, Ref<SemBase> assigned);
Ref<SemBase> AcceptedArguments(Ref<SemBase> receiver, Ref<SemBase> extra, Ref<SemBase> args, Ref<SemBase> assigned,
                               Ref<SemBase> choice);

// Who may call the variant overload choice picks, and how it is called.
struct CallRule {
  enum Access { Anyone, ClassMembers, ModuleMembers };
  Access access;
  ClassDeclaration* owner;  // ClassMembers: the class whose member scopes decide
  bool staticCall;          // named through a class (Parent.Method): no virtual dispatch

  // A method of a scope being compiled, an extension method.
  static CallRule Any() { return CallRule{Anyone, nullptr, false}; }
  // A method of cls, called on one of its objects or on Self.
  static CallRule Member(ClassDeclaration* cls) { return CallRule{ClassMembers, cls, false}; }
  // Parent.Method from a descendant: the parent's own body.
  static CallRule Ancestor(ClassDeclaration* cls) { return CallRule{ClassMembers, cls, true}; }
  // Module.Method: a Private member is refused from anywhere, the module's own code included.
  static CallRule Module() { return CallRule{ModuleMembers, nullptr, false}; }
};

// A group of methods asked only when it holds one at least.
inline bool HasCandidates(MethodCandidates const& group) { return group && group->size() > 0; }

// The call of the variant of group that fits receiver, extra, the arguments and the assigned
// value (ChoiceArguments' operands), made on the accepted list; an empty handle when the group is
// empty, nothing fits or the rule refuses the variant, with the reason in *error (not null).
Ref<SemBase> CallChosenVariant(MethodCandidates group, CallRule rule, Ref<SemBase> receiver, Ref<SemBase> extra,
                               Ref<SemBase> args, Ref<SemBase> assigned, FunctionResultMode mode,
                               CompileErrorCode* error);

#endif
