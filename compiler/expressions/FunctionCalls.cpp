#include "compiler/expressions/FunctionCalls.h"

#include <assert.h>

#include "compiler/expressions/Arrays.h"
#include "compiler/statements/Classes.h"
#include "compiler/expressions/TypeConversions.h"
#include "compiler/expressions/TypeConversions_p.h"
#include "compiler/model/Intrinsics.h"
#include "compiler/model/LabelUtilities.h"
#include "compiler/model/SrcContext.h"

// A method-table entry is a function address and a name pointer.
constexpr long kVtableEntrySize = 8;
// Byte offsets in a script object's header.
constexpr long kObjectMethodTableOffset = 0;
constexpr long kObjectEventTableOffset = 8;

SimpleVector<Ref<SemBase> > ArgumentItems(Ref<SemBase> args) {
  SimpleVector<Ref<SemBase> > items;
  if (!args) return items;
  if (!args->IsList()) {
    // A single value may still be linked into someone's chain: its successors are not ours.
    if (!items.push_back(args)) items.MarkRefused();
    return items;
  }
  // Refused, the list is empty and Refused(): a short list would shift the arguments.
  for (Ref<SemBase> item = args->GetContents(); item; item = item->GetNext()) {
    if (items.push_back(item)) continue;
    items.MarkRefused();
    break;
  }
  return items;
}

Ref<SemBase> ChoiceStandIn(Ref<SemBase> value) {
  // Only a code value has code; lists and the other kinds copy in proportion to themselves.
  if (!value->Code()) return value->Clone();
  return SemCode::NewValueWrapper(static_cast<SemCode*>(&*value)->Result(), &value->Location());
}

// What overload choice reads of a value, or a copy of it when no stand-in could be made (a
// refused allocation, reported).
static Ref<SemBase> ProbeOf(Ref<SemBase> value) {
  Ref<SemBase> standIn = ChoiceStandIn(value);
  return standIn ? standIn : value->Clone();
}

// A value joining an accepted call's list; one still linked into someone's chain brings
// successors that are not ours, and joins as a copy.
static Ref<SemBase> Own(Ref<SemBase> value) { return value->GetNext() ? value->Clone() : value; }

// receiver, extra, the arguments, the assigned value; all but the receiver as copies.
static Ref<SemBase> ListOfCopies(Ref<SemBase> receiver, Ref<SemBase> extra, Ref<SemBase> args,
                                 Ref<SemBase> assigned) {
  Ref<SemBase> list = ConcatList(receiver, extra);
  SimpleVector<Ref<SemBase> > items = ArgumentItems(args);
  for (unsigned int i = 0; i < items.size(); ++i) list = ConcatList(list, items[i]->Clone());
  if (assigned) list = ConcatList(list, assigned->Clone());
  return list;
}

Ref<SemBase> ChoiceArguments(Ref<SemBase> receiver, Ref<SemBase> extra, Ref<SemBase> args, Ref<SemBase> assigned) {
  if (!extra && !args && !assigned) return receiver;
  if (receiver && receiver->IsList()) return ListOfCopies(receiver, extra, args, assigned);
  Ref<SemBase> list;
  if (receiver) {
    list = ChoiceStandIn(receiver);
    if (!list) list = receiver;  // a refused allocation: the receiver, as it stands
  }
  if (extra) list = ConcatList(list, extra->Clone());
  SimpleVector<Ref<SemBase> > items = ArgumentItems(args);
  for (unsigned int i = 0; i < items.size(); ++i) list = ConcatList(list, ProbeOf(items[i]));
  if (assigned) list = ConcatList(list, ProbeOf(assigned));
  return list;
}

Ref<SemBase> AcceptedArguments(Ref<SemBase> receiver, Ref<SemBase> extra, Ref<SemBase> args, Ref<SemBase> assigned,
                               Ref<SemBase> choice) {
  if (choice == receiver || (receiver && receiver->IsList())) return choice;
  if (assigned) return ListOfCopies(receiver, extra, args, assigned);
  Ref<SemBase> list = ConcatList(receiver, extra);
  if (args) list = ConcatList(list, args->IsList() ? args : Own(args));
  if (receiver && list != receiver) list->IncludeLocation(choice->Location());
  return list;
}

static bool Admits(CallRule const& rule, FunctionDeclaration* chosen) {
  switch (rule.access) {
    case CallRule::Anyone: return true;
    case CallRule::ClassMembers: return CurrentlyHasPermissionToAccess(rule.owner, chosen->GetScope());
    case CallRule::ModuleMembers: return chosen->GetScope() != ScopedDeclaration::PrivateScope;
  }
  return true;
}

Ref<SemBase> CallChosenVariant(MethodCandidates group, CallRule rule, Ref<SemBase> receiver, Ref<SemBase> extra,
                               Ref<SemBase> args, Ref<SemBase> assigned, FunctionResultMode mode,
                               CompileErrorCode* error) {
  if (!HasCandidates(group)) return Ref<SemBase>();
  Ref<SemBase> choice = ChoiceArguments(receiver, extra, args, assigned);
  FunctionDeclaration* chosen = SelectAppropriateVariant(group, choice, mode, error);
  if (!chosen) return Ref<SemBase>();
  // Refused before the accepted list is made: that list takes the operands themselves, which the
  // lookups after a refusal still need whole.
  if (!Admits(rule, chosen)) {
    *error = kErrMethodNotAccessible;
    return Ref<SemBase>();
  }
  Ref<SemBase> accepted = AcceptedArguments(receiver, extra, args, assigned, choice);
  return rule.staticCall ? CompileStaticCall(chosen, accepted) : CompileCall(chosen, accepted);
}

void ResetReturnTemp(TacAddr const* temp, Ref<SemBase> code) {
  if (temp->type.RefCounted()) code->AddLine(Unlock, temp, nilTacAddr, nilTacAddr);
}

// Counting shared by overload choice and argument passing.
struct ParameterCounts {
  int optionalCount = 0;
  int fixedCount = 0;
  bool hasParamArray = false;
};

static ParameterCounts CountParameters(FunctionDeclaration* method) {
  ParameterCounts counts;
  for (unsigned int i = 0; i < method->CountParameters(); ++i) {
    ParameterDeclaration* p = method->GetParameter(i);
    if (p->modifier == ParamArrayModifier) {
      counts.hasParamArray = true;
    } else if (p->GetMode() == ParameterDeclaration::OptionalParameter) {
      ++counts.optionalCount;
    } else if (p->GetMode() == ParameterDeclaration::FixedDefaultParameter) {
      ++counts.fixedCount;
    }
  }
  return counts;
}

static bool TooFewArguments(ParameterCounts const& c, int missing) {
  int spare = c.fixedCount + c.optionalCount;
  return c.hasParamArray ? missing - 1 > spare : missing > spare;
}

static bool TooManyArguments(ParameterCounts const& c, int argCount, int paramCount) {
  return !c.hasParamArray && argCount + c.fixedCount > paramCount;
}

static Ref<SemBase> DefaultValue(ParameterDeclaration* p) {
  return SemValue::New(gContext->GetLiteral(p->GetDefaultValue(), p->GetType()), nullptr);
}

void PushAllArguments(FunctionDeclaration* method, Ref<SemBase> args, Ref<SemBase> code) {
  SimpleVector<Ref<SemBase> > items = ArgumentItems(args);
  int argCount = items.size();
  int paramCount = method->CountParameters();
  ParameterCounts counts = CountParameters(method);
  int missing = paramCount - argCount;
  if (TooFewArguments(counts, missing)) Error(kErrTooFewArguments);
  if (TooManyArguments(counts, argCount, paramCount)) Error(kErrTooManyArguments, args->Location());  // argCount > 0

  SimpleVector<Ref<SemBase> > values;
  unsigned int cursor = 0;
  int optionalLeft = counts.optionalCount;
  for (int i = 0; i < paramCount; ++i) {
    ParameterDeclaration* p = method->GetParameter(i);
    if (p->modifier == ParamArrayModifier) {
      // The arguments themselves, as a plain parameter takes them: the call owns its list, and a
      // copy would copy the code of a nest F(1, F(1, ...)) at every level.
      SimpleVector<Ref<SemBase> > collected;
      for (;;) {
        bool take = missing <= 0;
        ++missing;
        if (!take) break;
        if (cursor < items.size() && !collected.push_back(items[cursor++])) return;
      }
      Ref<SemBase> array = CompileArrayFactory(collected, p->GetType().AsElement());
      if (!values.push_back(PushOneArgument(p->GetType(), array, code))) return;
      continue;
    }
    bool takesDefault = false;
    if (p->GetMode() == ParameterDeclaration::FixedDefaultParameter) {
      takesDefault = true;
    } else if (p->GetMode() == ParameterDeclaration::OptionalParameter) {
      if (!counts.hasParamArray) {
        --optionalLeft;
        takesDefault = optionalLeft < missing;
      } else {
        // Before a ParamArray an optional parameter takes the next argument; when none is left
        // it has its own default, not a stray Integer 0.
        takesDefault = cursor >= items.size();
      }
    }
    Ref<SemBase> value;
    if (takesDefault) {
      value = DefaultValue(p);
    } else if (cursor < items.size()) {
      value = PushOneArgument(p->GetType(), items[cursor++], code);
    } else {
      value = SemValue::New(gContext->GetLiteral(0L), nullptr);  // after error 7
    }
    if (!values.push_back(value)) return;  // refused: the compile has failed
  }
  for (unsigned int i = 0; i < values.size(); ++i) {
    code->AddLine(PutParam, values[i]->GetAddr(), nilTacAddr, nilTacAddr);
  }
}

Ref<SemBase> PushOneArgument(IRDataType paramType, Ref<SemBase> arg, Ref<SemBase> code) {
  if (paramType.GetMainType() != ReferenceType) return CompileRefAs(arg, paramType, code);
  if (!arg->IsSymbol()) {
    Error(kErrByRefNeedsVariable, arg->Location());
    return arg;
  }
  IRDataType argType = arg->GetType();
  // A ByRef parameter handed on passes the reference it holds.
  if (argType == paramType) return arg;
  // Only main types are compared: an object of any class fits a ByRef object parameter.
  if (argType.GetMainType() == paramType.GetElementType()) {
    Ref<SemBase> t = code->NewTemp(paramType, nullptr);
    code->AddLine(Varptr, arg->GetAddr(), nilTacAddr, t->GetAddr());
    return t;
  }
  SimpleVector<string> params = ErrorWords(argType.ToString(), paramType.ToString());
  Error(kErrTypeMismatch, arg->Location(), params);
  return arg;
}

string CalleeLinkName(FunctionDeclaration* method) {
  // Decided here, not by the linker: a Lib "" Declare carries no library into its import.
  return method->External() ? string(kUnboundRoutineKey) : method->GetName();
}

void CallNormal(FunctionDeclaration* method, Ref<SemBase> args, TacAddr const* result, Ref<SemBase> code) {
  PushAllArguments(method, args, code);
  // A routine with a library is external, so no call carries one.
  code->AddLine(Call, gContext->GetLiteral(CalleeLinkName(method)), nilTacAddr, result);
}

void CallHardCodedAddress(FunctionDeclaration* method, Ref<SemBase> args, TacAddr const* result,
                          Ref<SemBase> code) {
  PushAllArguments(method, args, code);
  code->AddLine(CallPtr, gContext->GetLiteral(static_cast<long>(method->GetDispatchID())), nilTacAddr,
                result);
}

// The receiver (the first argument) read through a ByRef; the arguments rebuilt around it. The
// call owns its list, so the rest of the arguments join the new one as they are: copying them
// would copy the code of a long o + (o + ...) chain at every step.
static Ref<SemBase> ConvertReceiver(Ref<SemBase>* args, Ref<SemBase> code) {
  SimpleVector<Ref<SemBase> > items = ArgumentItems(*args);
  if (items.size() == 0) return *args;  // refused: the compile has failed, any operand will do
  Ref<SemBase> receiver = items[0];
  IRDataType type = receiver->GetType();
  if (type.GetMainType() == ReferenceType) type = type.AsElement();
  receiver = CompileRefAs(receiver, type, code);
  Ref<SemBase> rest = items.size() > 1 ? items[1] : Ref<SemBase>();
  *args = ConcatList(receiver->Clone(), rest);
  return receiver;
}

void CallVtable(FunctionDeclaration* method, Ref<SemBase> args, TacAddr const* result, Ref<SemBase> code) {
  if (!args) {
    // No receiver to read a table from: only reachable after an earlier error.
    CallNormal(method, args, result, code);
    return;
  }
  Ref<SemBase> receiver = ConvertReceiver(&args, code);
  Ref<SemBase> table = code->NewTemp(IRDataType(PointerType), nullptr);
  IRDataType receiverType = receiver->GetType();
  ClassDeclaration* cls = FindClass(receiverType.GetClass());
  if (cls && cls->IsInterface()) {
    Ref<SemBase> record = LookupClassRecord(receiverType.GetClass());
    code->Append(record);
    code->AddLine(PutParam, receiver->GetAddr(), nilTacAddr, nilTacAddr);
    code->AddLine(PutParam, record->GetAddr(), nilTacAddr, nilTacAddr);
    code->AddLine(Intrinsic, IntrinsicTacAddr(kIntrinsic_RuntimeLookupInterfaceVtable), nilTacAddr,
                  table->GetAddr());
  } else if (!method->overridden) {
    // Nothing overrides it: the one implementation is called by name.
    CallNormal(method, args, result, code);
    return;
  } else {
    code->AddLine(PeekI, receiver->GetAddr(), gContext->GetLiteral(kObjectMethodTableOffset),
                  table->GetAddr());
  }
  PushAllArguments(method, args, code);
  Ref<SemBase> fn = code->NewTemp(IRDataType(ReferenceType), nullptr);
  code->AddLine(PeekI, table->GetAddr(), gContext->GetLiteral(method->GetDispatchID() * kVtableEntrySize),
                fn->GetAddr());
  code->AddLine(CallPtr, fn->GetAddr(), nilTacAddr, result);
}

void CallEvent(FunctionDeclaration* method, Ref<SemBase> args, TacAddr const* result, Ref<SemBase> code) {
  if (!args) {
    CallNormal(method, args, result, code);
    return;
  }
  Ref<SemBase> receiver = ConvertReceiver(&args, code);
  Ref<SemBase> handler = code->NewTemp(IRDataType(ReferenceType), nullptr);
  Ref<SemBase> events = code->NewTemp(IRDataType(ReferenceType), nullptr);
  code->AddLine(PeekI, receiver->GetAddr(), gContext->GetLiteral(kObjectEventTableOffset), events->GetAddr());
  code->AddLine(PeekI, events->GetAddr(), gContext->GetLiteral(method->GetDispatchID() * kVtableEntrySize),
                handler->GetAddr());
  if (result != nilTacAddr && !result->type.RefCounted()) {
    // A skipped call writes no result: without this the value of an earlier pass would show.
    TacAddr const* zero = gTacZero;
    if (result->type.GetMainType() == DoubleType) zero = gTacFloatZero;
    if (result->type.GetMainType() == SingleType) zero = gContext->GetLiteral(IRValue::Single(0.0f), result->type);
    code->AddLine(Store, zero, nilTacAddr, result);
  }
  TacAddr const* skip = NewLabel();
  code->AddLine(IfEQI, handler->GetAddr(), gTacZero, skip);
  PushAllArguments(method, args, code);
  code->AddLine(CallPtr, handler->GetAddr(), nilTacAddr, result);
  code->AddLine(Label, skip, nilTacAddr, nilTacAddr);
}

static Ref<SemBase> NewCallResult(FunctionDeclaration* method) {
  Ref<SemBase> code = SemCode::New(method->GetType(), nullptr);
  if (!method->GetType().Null()) ResetReturnTemp(code->GetAddr(), code);
  return code;
}

Ref<SemBase> CompileCall(FunctionDeclaration* method, Ref<SemBase> args) {
  Ref<SemBase> code = NewCallResult(method);
  TacAddr const* result = code->GetAddr();
  switch (method->GetDispatchMethod()) {
    case FunctionDeclaration::NormalDispatch: CallNormal(method, args, result, code); break;
    case FunctionDeclaration::VtableDispatch: CallVtable(method, args, result, code); break;
    case FunctionDeclaration::EventDispatch: CallEvent(method, args, result, code); break;
    case FunctionDeclaration::HardCodedAddressDispatch: CallHardCodedAddress(method, args, result, code); break;
  }
  return code;
}

Ref<SemBase> CompileStaticCall(FunctionDeclaration* method, Ref<SemBase> args) {
  Ref<SemBase> code = NewCallResult(method);
  // Its callers name methods of classes, which are called by name or through the method table.
  assert(method->GetDispatchMethod() == FunctionDeclaration::NormalDispatch ||
         method->GetDispatchMethod() == FunctionDeclaration::VtableDispatch);
  CallNormal(method, args, code->GetAddr(), code);
  return code;
}

// Overload choice.

bool ParamAndArgAreCompatible(IRDataType const& paramType, Ref<SemBase> arg, int* cost) {
  IRDataType argType = arg->GetType();
  if (paramType.GetMainType() == ObjectType && argType == IRDataType(ObjectType) && arg->IsConstant() &&
      arg->GetValue().GetSInt32() == 0) {
    if (cost) *cost = 0;  // Nil fits every object parameter as it stands
    return true;
  }
  return IsLegalConversion(paramType, argType, cost);
}

CompileErrorCode IsLegalMethodVariant(FunctionDeclaration* method, Ref<SemBase> args, FunctionResultMode mode) {
  bool isSub = method->GetType().Null();
  if (mode == NoValue && !isSub) return kErrResultDropped;
  if (mode == ValueRequired && isSub) return kErrSubAsValue;
  SimpleVector<Ref<SemBase> > items = ArgumentItems(args);
  int argCount = items.size();
  int paramCount = method->CountParameters();
  ParameterCounts counts = CountParameters(method);
  int missing = paramCount - argCount;
  if (TooFewArguments(counts, missing)) return kErrTooFewArguments;
  if (TooManyArguments(counts, argCount, paramCount)) return kErrTooManyArguments;
  unsigned int cursor = 0;
  int optionalLeft = counts.optionalCount;
  for (int i = 0; i < paramCount; ++i) {
    ParameterDeclaration* p = method->GetParameter(i);
    if (p->modifier == ParamArrayModifier) {
      IRDataType element = p->GetType().AsElement();
      for (;;) {
        bool take = missing <= 0;
        ++missing;
        if (!take) break;
        if (cursor >= items.size()) break;
        if (!ParamAndArgAreCompatible(element, items[cursor++], nullptr)) return kErrNoMatchingVariant;
      }
      continue;
    }
    if (p->GetMode() == ParameterDeclaration::FixedDefaultParameter) continue;
    if (p->GetMode() == ParameterDeclaration::OptionalParameter) {
      if (!counts.hasParamArray) {
        --optionalLeft;
        if (optionalLeft < missing) continue;  // takes its default
      } else if (cursor >= items.size()) {
        continue;  // nothing left before the ParamArray: its own default fits
      }
    }
    if (cursor >= items.size()) return kErrTooFewArguments;
    if (!ParamAndArgAreCompatible(p->GetType(), items[cursor++], nullptr)) return kErrNoMatchingVariant;
  }
  return kNoCompileError;
}

int CountParameterDefaults(FunctionDeclaration* method) {
  int n = 0;
  for (unsigned int i = 0; i < method->CountParameters(); ++i) {
    ParameterDeclaration* p = method->GetParameter(i);
    if (p->GetMode() == ParameterDeclaration::OptionalParameter || p->modifier == ParamArrayModifier) ++n;
  }
  return n;
}

// One argument's cost against one parameter type; a ByRef parameter takes only its exact type,
// which is no conversion.
static int ArgumentCost(IRDataType const& paramType, Ref<SemBase> arg) {
  int cost = 0;
  ParamAndArgAreCompatible(paramType, arg, &cost);
  return cost;
}

int CountCallConversions(FunctionDeclaration* method, SimpleVector<Ref<SemBase> >& args) {
  int conversions = 0;
  int defaults = CountParameterDefaults(method);
  int missing = static_cast<int>(method->CountParameters()) - static_cast<int>(args.size());
  unsigned int index = 0;
  for (unsigned int i = 0; i < method->CountParameters(); ++i) {
    ParameterDeclaration* p = method->GetParameter(i);
    if (p->GetMode() == ParameterDeclaration::FixedDefaultParameter) continue;
    bool isParamArray = p->modifier == ParamArrayModifier;
    if (p->GetMode() == ParameterDeclaration::OptionalParameter || isParamArray) {
      --defaults;
      if (defaults < missing) continue;
    }
    if (isParamArray) {
      IRDataType element = p->GetType().AsElement();
      while (index < args.size()) {
        if (ArgumentCost(element, args[index++]) > 0) ++conversions;
      }
      continue;
    }
    if (index >= args.size()) break;
    if (ArgumentCost(p->GetType(), args[index++]) > 0) ++conversions;
  }
  return conversions;
}

int CompareMethodVariants(FunctionDeclaration* a, FunctionDeclaration* b, Ref<SemBase> args) {
  if (a == b) return -1;
  SimpleVector<Ref<SemBase> > items = ArgumentItems(args);
  int ca = CountCallConversions(a, items);
  int cb = CountCallConversions(b, items);
  if (ca == 0 && cb > 0) return -1;
  if (ca > 0 && cb == 0) return 1;
  return 0;
}

// The first argument-related refusal (7, 6, 9) beats a refusal for the use of the result.
static void UpdateError(CompileErrorCode* error, CompileErrorCode code) {
  bool storedIsDefault = *error == kNoCompileError || *error == kErrUnknownName;
  bool storedIsResultUse = *error == kErrSubAsValue || *error == kErrResultDropped;
  bool codeIsResultUse = code == kErrSubAsValue || code == kErrResultDropped;
  if (storedIsDefault || (storedIsResultUse && !codeIsResultUse)) *error = code;
}

FunctionDeclaration* SelectAppropriateVariant(MethodCandidates candidates, Ref<SemBase> args,
                                              FunctionResultMode mode, CompileErrorCode* error) {
  SimpleVector<FunctionDeclaration*> legal;
  if (!candidates) return nullptr;
  for (unsigned int i = 0; i < candidates->size(); ++i) {
    FunctionDeclaration* candidate = (*candidates)[i];
    CompileErrorCode code = IsLegalMethodVariant(candidate, args, mode);
    if (code == kNoCompileError) {
      if (!legal.push_back(candidate)) return nullptr;  // refused: the compile has failed
    } else if (error) {
      UpdateError(error, code);
    }
  }
  while (legal.size() > 1) {
    int r = CompareMethodVariants(legal[0], legal[1], args);
    if (r < 0) {
      legal.deleteIdx(1);
    } else if (r > 0) {
      legal.deleteIdx(0);
    } else if (error) {
      *error = kErrAmbiguous;
      return nullptr;
    } else {
      Error(kErrAmbiguous);
      break;
    }
  }
  return legal.size() ? legal[legal.size() - 1] : nullptr;
}
