// The seven members of an array: Append, Insert, Remove, Pop, Sort, IndexOf and Shuffle, each
// one or more calls of the array's run-time operations through its method table.
#include "compiler/expressions/Arrays.h"
#include "compiler/expressions/ArrayTable_p.h"
#include "compiler/expressions/FunctionCalls.h"
#include "compiler/expressions/TypeConversions.h"
#include "compiler/model/ParserError.h"
#include "compiler/model/SrcContext.h"
#include "foundation/stringmap.h"

#include <initializer_list>

// Answers from the name alone; whether the receiver is an array is not looked at here. The set is
// filled on the first call and then kept. Its names must match the rows of kArrayMembers: one
// listed here but not there would pass this test and then end in kErrUnknownName in
// HandleArrayMethodCall.
bool IsPotentialArrayMethodName(string name) {
  static StringMap<bool> nameList;
  static bool nameListInited = false;
  if (!nameListInited) {
    const char* const names[] = {"Append", "Insert", "Remove", "Sort", "Pop", "IndexOf", "Shuffle"};
    // Kept only whole (a refused name would be a method no array has); else made again next time.
    bool whole = true;
    for (const char* n : names) {
      string key;
      whole = whole && TextFrom(n, key) && nameList.AddEntry(key, true);
    }
    nameListInited = whole;
  }
  return nameList.HasEntry(name);
}

namespace {

TacAddr const* Literal(long value) { return gContext->GetLiteral(value); }

TacAddr const* NewReference(Ref<SemBase> code) { return code->NewTemp(IRDataType(ReferenceType), nullptr)->GetAddr(); }

// The operation of that slot into m, the table read through m itself.
void LoadOperation(TacAddr const* array, long slot, TacAddr const* m, Ref<SemBase> code) {
  // m holds two things in turn: first the table's address, then the table's entry. For Insert it
  // becomes the word at array + 4 and then the word at that address + 20. The nil test, where
  // wanted, has to come before this.
  code->AddLine(PeekI, array, Literal(kArrayMethodTableOffset), m);
  code->AddLine(PeekI, m, Literal(slot), m);
}

void Push(Ref<SemBase> code, TacAddr const* operand) { code->AddLine(PutParam, operand, nilTacAddr, nilTacAddr); }

// The array operand as the one-dimensional array of E, tested for nil.
Ref<SemBase> VectorOperand(Ref<SemBase> array, IRDataType const& e, Ref<SemBase> code) {
  // The conversion comes first so that the nil test sees the array itself and not the address a
  // ByRef operand holds.
  array = CompileRefAs(array, e.AsArray(1), code);
  CheckForNilArray(array->GetAddr(), code);
  return array;
}

// Calls operation slot with the array and the operands after it; no result.
void CallMember(TacAddr const* array, long slot, std::initializer_list<TacAddr const*> operands, Ref<SemBase> code) {
  // The operands must be finished addresses: only PutParams go between loading the operation and
  // calling it, so code that computes an operand has to be in place before.
  TacAddr const* m = NewReference(code);
  LoadOperation(array, slot, m, code);
  Push(code, array);
  for (TacAddr const* operand : operands) Push(code, operand);
  code->AddLine(CallPtr, m, nilTacAddr, nilTacAddr);
}

// Append is compiled as an Insert at Ubound + 1. With three elements Ubound gives 2 and the value
// goes in at 3; with none it gives -1 and the value goes in at 0.
Ref<SemBase> HandleArrayAppend(Ref<SemBase> array, Ref<SemBase> args, IRDataType const& e) {
  Ref<SemBase> r = SemCode::New(IRDataType(NullType), nullptr);
  SimpleVector<Ref<SemBase> > items = ArgumentItems(args);
  if (items.size() == 0) {
    Error(kErrTooFewArguments, array->Location());
    return r;
  }
  if (items.size() > 1) {
    Error(kErrTooManyArguments, args->Location());
    return r;
  }
  array = VectorOperand(array, e, r);
  // The value's code runs before Ubound is asked, so an element that this code adds to the same
  // array is counted in the index.
  Ref<SemBase> value = CompileRefAs(items[0], e, r);
  TacAddr const* m = NewReference(r);
  TacAddr const* i = r->NewTemp(IRDataType(IntegerType), nullptr)->GetAddr();
  LoadOperation(array->GetAddr(), kSlotUbound, m, r);
  Push(r, array->GetAddr());
  Push(r, gTacOne);
  r->AddLine(CallPtr, m, nilTacAddr, i);
  r->AddLine(AddI, i, gTacOne, i);
  LoadOperation(array->GetAddr(), kSlotInsert, m, r);
  Push(r, array->GetAddr());
  Push(r, i);
  Push(r, value->GetAddr());
  r->AddLine(CallPtr, m, nilTacAddr, nilTacAddr);
  return r;
}

Ref<SemBase> HandleArrayInsert(Ref<SemBase> array, Ref<SemBase> args, IRDataType const& e) {
  Ref<SemBase> r = SemCode::New(IRDataType(NullType), nullptr);
  if (!args) {
    Error(kErrTooFewArguments, array->Location());
    return r;
  }
  // A single argument arrives as a plain value and not as a list, so it is refused before the
  // items are taken apart.
  if (!args->IsList()) {
    Error(kErrTooFewArguments, args->Location());
    return r;
  }
  SimpleVector<Ref<SemBase> > items = ArgumentItems(args);
  array = VectorOperand(array, e, r);
  Ref<SemBase> index = CompileRefAs(items[0], IRDataType(IntegerType), r);
  if (items.size() < 2) {
    Error(kErrTooFewArguments, array->Location());
    return r;
  }
  if (items.size() > 2) {
    Error(kErrTooManyArguments, items[1]->Location());
    return r;
  }
  Ref<SemBase> value = CompileRefAs(items[1], e, r);
  // Same operand order as in HandleArrayAppend: array, index, value. The Set operation used in
  // Arrays.cpp takes the value before the subscripts instead.
  CallMember(array->GetAddr(), kSlotInsert, {index->GetAddr(), value->GetAddr()}, r);
  return r;
}

Ref<SemBase> HandleArrayRemove(Ref<SemBase> array, Ref<SemBase> args, IRDataType const& e) {
  Ref<SemBase> r = SemCode::New(IRDataType(NullType), nullptr);
  SimpleVector<Ref<SemBase> > items = ArgumentItems(args);
  if (items.size() == 0) {
    Error(kErrTooFewArguments, array->Location());
    return r;
  }
  if (items.size() > 1) {
    Error(kErrTooManyArguments, args->Location());
    return r;
  }
  array = VectorOperand(array, e, r);
  Ref<SemBase> index = CompileRefAs(items[0], IRDataType(IntegerType), r);
  CallMember(array->GetAddr(), kSlotRemove, {index->GetAddr()}, r);
  return r;
}

// Pop joins three operations: i = Ubound, result = Get(i), Remove(i). With three elements i is 2.
// The element has to be read before Remove takes it out of the array.
Ref<SemBase> HandleArrayPop(Ref<SemBase> array, Ref<SemBase> args, IRDataType const& e) {
  Ref<SemBase> r = SemCode::New(e, nullptr);
  // A String or Object left in the result by an earlier pass of a loop is released first.
  ResetReturnTemp(r->GetAddr(), r);
  TacAddr const* i = r->NewTemp(IRDataType(IntegerType), nullptr)->GetAddr();
  if (args) {
    Error(kErrTooManyArguments, args->Location());
    return r;
  }
  TacAddr const* m = NewReference(r);
  TacAddr const* f = NewReference(r);
  array = VectorOperand(array, e, r);
  TacAddr const* a = array->GetAddr();
  // The table is read once for the three calls; Get is the bounds-checked one, so popping an
  // empty array raises instead of reading before the elements.
  r->AddLine(PeekI, a, Literal(kArrayMethodTableOffset), m);
  // m keeps the table's address through the whole sequence while f takes each entry in turn;
  // LoadOperation would overwrite the address with the entry.
  r->AddLine(PeekI, m, Literal(kSlotUbound), f);
  Push(r, a);
  Push(r, gTacOne);
  r->AddLine(CallPtr, f, nilTacAddr, i);
  r->AddLine(PeekI, m, Literal(kSlotGet), f);
  Push(r, a);
  Push(r, i);
  r->AddLine(CallPtrVarargs, f, nilTacAddr, r->GetAddr());
  r->AddLine(PeekI, m, Literal(kSlotRemove), f);
  Push(r, a);
  Push(r, i);
  r->AddLine(CallPtr, f, nilTacAddr, nilTacAddr);
  return r;
}

// Boolean and Color share element code 0 with Integer, yet they are refused here, as are objects.
bool IsSortable(SimpleDataType t) {
  return t == IntegerType || t == SingleType || t == DoubleType || t == StringType;
}

Ref<SemBase> HandleArraySort(Ref<SemBase> array, Ref<SemBase> args, IRDataType const& e) {
  Ref<SemBase> r = SemCode::New(IRDataType(NullType), nullptr);
  // Taken now because array is replaced by its converted form below, and the element type error
  // still needs the place of the operand as written.
  SourceLocation where = array->Location();
  if (args) {
    Error(kErrTooManyArguments, where);
    return r;
  }
  array = CompileRefAs(array, e.AsArray(1), r);
  if (!IsSortable(e.GetMainType())) {
    Error(kErrSortElementType, where);
    return r;
  }
  CheckForNilArray(array->GetAddr(), r);
  CallMember(array->GetAddr(), kSlotSort, {}, r);
  return r;
}

Ref<SemBase> HandleArrayIndexOf(Ref<SemBase> array, Ref<SemBase> args, IRDataType const& e) {
  Ref<SemBase> r = SemCode::New(IRDataType(IntegerType), nullptr);
  SourceLocation where = array->Location();
  array = VectorOperand(array, e, r);
  SimpleVector<Ref<SemBase> > items = ArgumentItems(args);
  if (items.size() == 0) {
    Error(kErrTooFewArguments, where);
    return r;
  }
  Ref<SemBase> value = CompileRefAs(items[0], e, r);
  // Without a second argument the search starts at index 0. A given one is converted before the
  // first Push, as its code may contain calls with parameters of their own.
  TacAddr const* start = gTacZero;
  if (items.size() > 1) start = CompileRefAs(items[1], IRDataType(IntegerType), r)->GetAddr();
  if (items.size() > 2) Error(kErrTooManyArguments, items[2]->Location());
  TacAddr const* m = NewReference(r);
  LoadOperation(array->GetAddr(), kSlotIndexOf, m, r);
  Push(r, array->GetAddr());
  Push(r, value->GetAddr());
  Push(r, start);
  r->AddLine(CallPtr, m, nilTacAddr, r->GetAddr());
  return r;
}

Ref<SemBase> HandleArrayShuffle(Ref<SemBase> array, Ref<SemBase> args, IRDataType const& e) {
  Ref<SemBase> r = SemCode::New(IRDataType(NullType), nullptr);
  if (args) {
    Error(kErrTooManyArguments, array->Location());
    return r;
  }
  // Shuffle keeps the array's own number of dimensions, where the other members convert to a
  // one-dimensional array. A ByRef operand's type is first taken down to the array it refers to.
  IRDataType t = array->GetType();
  if (t.GetMainType() == ReferenceType) t = t.AsElement();
  array = CompileRefAs(array, e.AsArray(t.GetDimensions()), r);
  CheckForNilArray(array->GetAddr(), r);
  CallMember(array->GetAddr(), kSlotShuffle, {}, r);
  return r;
}

typedef Ref<SemBase> (*ArrayMemberCompiler)(Ref<SemBase> array, Ref<SemBase> args, IRDataType const& e);

struct ArrayMember {
  const char* name;
  ArrayMemberCompiler compile;
};

// HandleArrayMethodCall takes the first row whose name matches. A new member needs a row here and
// its name in IsPotentialArrayMethodName.
const ArrayMember kArrayMembers[] = {
    {"Append", HandleArrayAppend}, {"Insert", HandleArrayInsert},   {"Remove", HandleArrayRemove},
    {"Pop", HandleArrayPop},       {"Sort", HandleArraySort},       {"IndexOf", HandleArrayIndexOf},
    {"Shuffle", HandleArrayShuffle},
};

}  // namespace

Ref<SemBase> HandleArrayMethodCall(Ref<SemBase> array, Ref<SemBase> name, Ref<SemBase> arguments) {
  string n = name->toString();
  IRDataType t = array->GetType();
  // A ByRef array of Integer takes two steps: from the reference to the array, then from the array
  // to Integer.
  if (t.GetMainType() == ReferenceType) t = t.AsElement();
  IRDataType e = t.AsElement();
  for (ArrayMember const& member : kArrayMembers) {
    // string equality ignores case
    if (n == member.name) return member.compile(array, arguments, e);
  }
  Error(kErrUnknownName, name->Location());
  return Ref<SemBase>();
}
