/*
 * Decides whether a value of one type may stand where another is wanted, and emits the code that
 * converts it. IsLegalConversion answers from types alone; CompileRefAs tests largely the same
 * predicates in a fixed order, appends its lines to the caller's code and returns the operand that
 * holds the result. Conversion operators make both recursive: a legality question may lead to
 * Operator_Convert methods whose own types raise further questions, and a compiled operator's
 * result goes back through CompileRefAs. A static list of pairs ends the first recursion and a
 * static depth counter the second.
 */
#include "compiler/expressions/TypeConversions.h"

#include <stdint.h>

#include "compiler/expressions/Expressions.h"
#include "compiler/expressions/FunctionCalls.h"
#include "compiler/expressions/TypeConversions_p.h"
#include "compiler/model/Intrinsics.h"
#include "compiler/model/ParserError.h"
#include "compiler/model/SrcContext.h"
#include "compiler/model/SymbolUtilities.h"
#include "compiler/statements/Classes.h"
#include "compiler/statements/FlowControlStructures.h"

void ReportTypeMismatch(IRDataType const& target, IRDataType const& source,
                        SourceLocation const& location) {
  SimpleVector<string> params = ErrorWords(target.ToString(), source.ToString());
  Error(kErrTypeMismatch, location, params);
}

// Null when there is no current module, when the name is empty (the type of a plain Object) or
// when the module finds no such class. The predicates below read null as "not convertible by
// class".
ClassDeclaration* FindClass(string const& name) {
  ModuleDeclaration* module = gContext->CurrentModule();
  if (!module || name.Length() == 0) return nullptr;
  return module->LookupClass(name);
}

// The class itself counts as well as its ancestors, so a class passes for its own name.
bool ClassOrAncestorNamed(ClassDeclaration* cls, string const& name) {
  // A parent chain that still loops (reported elsewhere) must not hang the compiler: the second
  // walker, at half speed, meets the first inside any loop.
  ClassDeclaration* slow = cls;
  bool advanceSlow = false;
  for (ClassDeclaration* c = cls; c; c = c->GetParent()) {
    if (c->GetName() == name) return true;
    if (advanceSlow) {
      slow = slow->GetParent();
      // Compared with the class about to be visited, after c's own name was tested, so no class in
      // a loop is skipped. With A -> B -> A the walk sees A, B, A, B; there slow has come round to
      // A, which is B's parent, and the answer is false.
      if (slow == c->GetParent()) return false;
    }
    advanceSlow = !advanceSlow;
  }
  return false;
}

int32_t TruncateToInt32(double value) {
  // NaN fails both comparisons; the bounds are the first values that do not truncate into range.
  if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
  // Drops the fraction: 2.9 gives 2, -2.9 gives -2, and -2147483648.5 is still in range and gives
  // -2147483648. The range test has to come first, because C++ leaves this cast undefined for NaN
  // and for values that do not fit.
  return static_cast<int32_t>(value);
}

// Boolean and Color are left out, so neither takes part in a numeric conversion or in the numeric
// common types.
static bool IsNumericKind(SimpleDataType t) {
  return t == IntegerType || t == SingleType || t == DoubleType || t == ShortType;
}

static bool IsIntegerKind(SimpleDataType t) { return t == IntegerType || t == ShortType; }

static bool IsObjectType(IRDataType const& t) { return t.GetMainType() == ObjectType; }

// The untyped array: any array converts to it unchanged.
static bool IsUntypedArray(IRDataType const& t) {
  return t.GetMainType() == ArrayDataType && t.GetDimensions() == 0 && t.GetElementType() == NullType;
}

static IRDataType Referenced(IRDataType const& t) {
  return t.GetMainType() == ReferenceType ? t.AsElement() : t;
}

// Predicates.

bool IsDereference(IRDataType const& target, IRDataType const& source) {
  return source.GetMainType() == ReferenceType && target.GetMainType() != ReferenceType;
}

bool IsNumericConversion(IRDataType const& target, IRDataType const& source) {
  return IsNumericKind(target.GetMainType()) && IsNumericKind(source.GetMainType());
}

// One way only: nothing here turns a PString, CString or OSType back into a String.
bool IsDeclareStringConversion(IRDataType const& target, IRDataType const& source) {
  SimpleDataType t = target.GetMainType();
  return source.GetMainType() == StringType &&
         (t == PStringType || t == CStringType || t == OSTypeType);
}

bool IsNilArrayConversion(IRDataType const& target, IRDataType const& source) {
  return IsUntypedArray(target) && source.GetMainType() == ArrayDataType;
}

// Nil is the constant 0 of the plain Object type. The test needs the value and not just its type,
// so IsLegalConversion, which sees types alone, does not cover it; a caller has to ask this
// separately.
bool IsNilConstantConversion(Ref<SemBase> value, IRDataType const& target) {
  return target.GetMainType() == ObjectType && value->GetType() == IRDataType(ObjectType) &&
         value->IsConstant() && value->GetValue().GetSInt32() == 0;
}

bool IsImplicitUpcast(IRDataType const& target, IRDataType const& source) {
  if (!IsObjectType(target) || !IsObjectType(source)) return false;
  // A target without a class is the plain Object, which takes any object, a Variant included. That
  // is why CompileRefAs tests for Variants before it tests for upcasts.
  if (target.GetClass().Length() == 0) return true;
  ClassDeclaration* cls = FindClass(source.GetClass());
  return cls && ClassOrAncestorNamed(cls, target.GetClass());
}

bool IsInterfaceCast(IRDataType const& target, IRDataType const& source) {
  // The plain Object is no interface; IsImplicitUpcast has already accepted it.
  if (!IsObjectType(target) || !IsObjectType(source) || target.GetClass().Length() == 0) return false;
  ClassDeclaration* cls = FindClass(source.GetClass());
  if (!cls) return false;
  // Only the interfaces the class lists itself.
  for (unsigned int i = 0; i < cls->CountImplementedInterfaces(); ++i) {
    if (cls->GetImplementedInterface(i) == target.GetClass()) return true;
  }
  return false;
}

// An array of a class passes for an array of an ancestor or of an interface the class lists.
// Dimensions are not compared here; CompileArrayElementCast reports a source with more than one.
bool IsArrayElementNarrowingCast(IRDataType const& target, IRDataType const& source) {
  if (target.GetMainType() != ArrayDataType || source.GetMainType() != ArrayDataType) return false;
  IRDataType t = target.AsElement();
  IRDataType s = source.AsElement();
  return IsImplicitUpcast(t, s) || IsInterfaceCast(t, s);
}

// A Variant is an object type whose class is named Variant, so tests on ObjectType alone also
// match it. A ByRef Variant counts too.
bool IsVariant(IRDataType const& type) {
  return Referenced(type).GetMainType() == ObjectType && Referenced(type).GetClass() == "Variant";
}

// Legality and common type.

bool IsLegalConversion(IRDataType const& target, IRDataType source, int* cost) {
  if (IsDereference(target, source)) {
    source = source.AsElement();
  } else if (target.GetMainType() == ReferenceType && source.GetMainType() != ReferenceType) {
    // A ByRef target works on the caller's storage in place, so there is no room for a converted
    // copy: the types must be equal. An Integer cannot go to a ByRef Double. This branch leaves
    // cost unwritten.
    return target.AsElement() == source;
  }
  if (target == source) {
    if (cost) *cost = 0;
    return true;
  }
  // Every conversion costs the same 1 against 0 for equal types. It is written before the verdict,
  // so it means something only with a true answer. A kind of conversion added to this list needs
  // its matching step in CompileRefAs.
  if (cost) *cost = 1;
  return IsNilArrayConversion(target, source) || IsNumericConversion(target, source) ||
         IsDeclareStringConversion(target, source) || IsVariant(source) || IsVariant(target) ||
         IsImplicitUpcast(target, source) || IsInterfaceCast(target, source) ||
         IsOperatorConversion(target, source) || IsArrayElementNarrowingCast(target, source);
}

// The type two operands are brought to before they are combined, with ByRef stripped from both;
// NullType means there is none. Arrays are settled first, so an array and a Variant have no common
// type.
IRDataType ComputeCommonType(IRDataType a, IRDataType b) {
  a = Referenced(a);
  b = Referenced(b);
  if (a.GetMainType() == ArrayDataType || b.GetMainType() == ArrayDataType) {
    return a == b ? a : IRDataType(NullType);
  }
  // A Variant gives way to the other side: Variant with Integer yields Integer. Two Variants yield
  // Variant. This must precede the switch, where a Variant would count as an ordinary object.
  if (IsVariant(a)) return b;
  if (IsVariant(b)) return a;
  SimpleDataType x = a.GetMainType();
  SimpleDataType y = b.GetMainType();
  switch (x) {
    case BooleanType:
    case StringType:
    case ColorType:
      return x == y ? a : IRDataType(NullType);
    case ObjectType:
      // Two classes meet in the plain object type.
      return y == ObjectType ? IRDataType(ObjectType) : IRDataType(NullType);
    case IntegerType:
    case ShortType:
      // Short with Short also widens to Integer, and any mix with a floating type goes to Double,
      // even Integer with Single.
      if (IsIntegerKind(y)) return IRDataType(IntegerType);
      if (y == SingleType || y == DoubleType) return IRDataType(DoubleType);
      return IRDataType(NullType);
    case SingleType:
    case DoubleType:
      // Single with Single is Double as well, so Single is never a common type of two numbers.
      return IsNumericKind(y) ? IRDataType(DoubleType) : IRDataType(NullType);
    default:
      return IRDataType(NullType);
  }
}

// Conversions.

Ref<SemBase> CompileDereference(Ref<SemBase> value, Ref<SemBase> code) {
  IRDataType element = value->GetType().AsElement();
  Ref<SemBase> t = code->NewTemp(element, nullptr);
  // The temporary may still hold a reference from an earlier run of the same code, as in a loop;
  // it is released before the load overwrites it. The load copies only the pointer, so the Lock
  // after it gives the temporary a reference of its own.
  if (element.RefCounted()) code->AddLine(Unlock, t->GetAddr(), nilTacAddr, nilTacAddr);
  TacOpcode load;
  switch (element.GetMainType()) {
    case BooleanType: load = PeekB; break;
    case SingleType: load = PeekF; break;
    case DoubleType: load = PeekD; break;
    case StringType: load = PeekS; break;
    case ObjectType:
    case ArrayDataType: load = PeekO; break;
    // Integer and Color, and the word-sized kinds that have no load of their own (Short, Ptr and
    // the Declare string kinds): their values are one word in memory.
    default: load = PeekI; break;
  }
  code->AddLine(load, value->GetAddr(), nilTacAddr, t->GetAddr());
  if (element.RefCounted()) code->AddLine(Lock, t->GetAddr(), nilTacAddr, nilTacAddr);
  return t;
}

// Converts between two numeric types. Constants crossing between integer and floating types are
// folded into literals and emit no line; everything else gets a new temporary of the target type.
Ref<SemBase> CompileNumericConversion(Ref<SemBase> value, IRDataType const& target, Ref<SemBase> code) {
  IRDataType source = value->GetType();
  bool toFloat = target.IsFloat();
  bool fromFloat = source.IsFloat();
  if (toFloat && !fromFloat) {
    if (value->IsConstant()) {
      int32_t v = value->GetValue().GetSInt32();
      // int to float rounds to nearest, ties to even; int to double is exact.
      IRValue folded = target.GetMainType() == SingleType ? IRValue::Single(static_cast<float>(v))
                                                          : IRValue::Double(static_cast<double>(v));
      return SemValue::New(gContext->GetLiteral(folded, target), &value->Location());
    }
    Ref<SemBase> t = code->NewTemp(target, nullptr);
    code->AddLine(ItoD, value->GetAddr(), nilTacAddr, t->GetAddr());
    return t;
  }
  if (!toFloat && fromFloat) {
    if (value->IsConstant()) {
      IRValue v = value->GetValue();
      double d = source.GetMainType() == SingleType ? static_cast<double>(v.GetSingle()) : v.GetDouble();
      // The Single was widened to Double first, which is exact, so both source types truncate by
      // the same rule: the constant -2.7 becomes the literal -2.
      return SemValue::New(gContext->GetLiteral(TruncateToInt32(d)), &value->Location());
    }
    Ref<SemBase> t = code->NewTemp(target, nullptr);
    code->AddLine(DtoI, value->GetAddr(), nilTacAddr, t->GetAddr());
    return t;
  }
  // Single and Double, or Integer and Short: a plain copy, never folded.
  Ref<SemBase> t = code->NewTemp(target, nullptr);
  code->AddLine(Store, value->GetAddr(), nilTacAddr, t->GetAddr());
  return t;
}

Ref<SemBase> CompileDeclareStringConversion(Ref<SemBase> value, IRDataType const& target,
                                            Ref<SemBase> code) {
  Ref<SemBase> t = code->NewTemp(target, nullptr);
  ResetReturnTemp(t->GetAddr(), code);
  code->AddLine(PutParam, value->GetAddr(), nilTacAddr, nilTacAddr);
  long routine = kIntrinsic_StringToPString;
  if (target.GetMainType() == CStringType) routine = kIntrinsic_StringToCString;
  if (target.GetMainType() == OSTypeType) routine = kIntrinsic_StringToOSType;
  code->AddLine(Intrinsic, IntrinsicTacAddr(routine), nilTacAddr, t->GetAddr());
  return t;
}

Ref<SemBase> CompileArrayElementCast(Ref<SemBase> value, IRDataType const& target, Ref<SemBase> code) {
  IRDataType source = value->GetType();
  // Reported, but code is still produced, so the enclosing expression has an operand of the
  // expected type to go on with.
  if (source.GetDimensions() > 1) Error(kErrCastOfMultiDimensionArray, value->Location());
  Ref<SemBase> record = LookupClassRecord(source.GetClass());
  Ref<SemBase> t = code->NewTemp(target, nullptr);
  ResetReturnTemp(t->GetAddr(), code);
  // The record comes from a call of its own, so its lines go in before the first PutParam; later,
  // that call would fall between this call's parameters and the call itself.
  if (record->Code()) code->Append(record);
  code->AddLine(PutParam, value->GetAddr(), nilTacAddr, nilTacAddr);
  code->AddLine(PutParam, record->GetAddr(), nilTacAddr, nilTacAddr);
  code->AddLine(Intrinsic, IntrinsicTacAddr(kIntrinsic_RuntimeCreateArrayCastWrapper), nilTacAddr,
                t->GetAddr());
  return t;
}

// Brings value to the target type. The order of the tests matters, since several of them match the
// same pair of types, and the first match decides. After a reported mismatch an operand still
// comes back, possibly of the wrong type, so the caller must not take the result's type as proof
// of success.
Ref<SemBase> CompileRefAs(Ref<SemBase> value, IRDataType target, Ref<SemBase> code) {
  if (!value) {
    // Empty parentheses as an operand: no value at all. A temporary of the target stands in, so
    // the caller has an operand to write and the enclosing expression keeps its type.
    ReportTypeMismatch(target, IRDataType(NullType), SourceLocation(current_line()));
    return target.Null() ? SemValue::New(nilTacAddr, nullptr) : code->NewTemp(target, nullptr);
  }
  if (value->GetType().Null()) {
    ReportTypeMismatch(target, IRDataType(NullType), value->Location());
    return value;
  }
  // The operand's own lines must stand ahead of the conversion's, which read its address.
  value = FlattenExpression(code, value);
  if (value->GetType() == target) return value;
  if (IsDereference(target, value->GetType())) {
    // Loading through the reference is only the first step: a ByRef Integer wanted as Double is
    // loaded with PeekI here, then goes on to the numeric conversion below and gets ItoD.
    value = CompileDereference(value, code);
    if (value->GetType() == target) return value;
  }
  IRDataType source = value->GetType();
  if (IsNumericConversion(target, source)) return CompileNumericConversion(value, target, code);
  if (IsDeclareStringConversion(target, source)) return CompileDeclareStringConversion(value, target, code);
  if (IsNilArrayConversion(target, source)) return value;
  // Variants come before the nil and upcast tests, which would return the operand unchanged: a
  // Variant wanted as Object would stay a Variant, and nil wanted as Variant would stay a bare 0
  // instead of passing through objectToVariant.
  if (IsVariant(source)) return CompileConvertFromVariant(value, target, code);
  if (IsVariant(target)) return CompileConvertToVariant(value, target, code);
  if (IsNilConstantConversion(value, target)) return value;
  // Upcasts and interface casts are the same pointer at run time.
  if (IsImplicitUpcast(target, source)) return value;
  if (IsInterfaceCast(target, source)) return value;
  if (IsArrayElementNarrowingCast(target, source)) return CompileArrayElementCast(value, target, code);
  if (IsOperatorConversion(target, source)) return CompileOperatorConversion(value, target, code);
  ReportTypeMismatch(target, source, value->Location());
  return value;
}

// Variants.

Ref<SemBase> CompileConvertFromVariant(Ref<SemBase> value, IRDataType target, Ref<SemBase> code) {
  Ref<SemBase> t = code->NewTemp(target, nullptr);
  ResetReturnTemp(t->GetAddr(), code);
  long routine = 0;
  switch (target.GetMainType()) {
    case IntegerType: routine = kIntrinsic_variantToInt; break;
    case ColorType: routine = kIntrinsic_variantToColor; break;
    case DoubleType: routine = kIntrinsic_variantToDouble; break;
    case StringType: routine = kIntrinsic_variantToString; break;
    case BooleanType: routine = kIntrinsic_variantToBoolean; break;
    case SingleType: {
      // The routine answers a Double; the Single takes it narrowed.
      Ref<SemBase> d = code->NewTemp(IRDataType(DoubleType), nullptr);
      code->AddLine(PutParam, value->GetAddr(), nilTacAddr, nilTacAddr);
      code->AddLine(Intrinsic, IntrinsicTacAddr(kIntrinsic_variantToDouble), nilTacAddr, d->GetAddr());
      // Store between the two floating types does the narrowing.
      code->AddLine(Store, d->GetAddr(), nilTacAddr, t->GetAddr());
      return t;
    }
    case ObjectType: {
      if (target.GetClass().Length() == 0) {
        routine = kIntrinsic_variantToObject;
        break;
      }
      ClassDeclaration* cls = FindClass(target.GetClass());
      // A named class needs more than unpacking, so the work goes to CompileTypecast, and its
      // result is returned in place of t.
      if (cls) return FlattenExpression(code, CompileTypecast(cls, value));
      ReportTypeMismatch(target, value->GetType(), value->Location());
      return t;
    }
    default:
      // Kinds without a routine, such as Short and arrays, end here. The temporary returned has
      // the target type but no line fills it.
      ReportTypeMismatch(target, value->GetType(), value->Location());
      return t;
  }
  code->AddLine(PutParam, value->GetAddr(), nilTacAddr, nilTacAddr);
  code->AddLine(Intrinsic, IntrinsicTacAddr(routine), nilTacAddr, t->GetAddr());
  return t;
}

Ref<SemBase> CompileConvertToVariant(Ref<SemBase> value, IRDataType target, Ref<SemBase> code) {
  long routine = 0;
  switch (value->GetType().GetMainType()) {
    case IntegerType: routine = kIntrinsic_intToVariant; break;
    case BooleanType: routine = kIntrinsic_booleanToVariant; break;
    case ColorType: routine = kIntrinsic_colorToVariant; break;
    case DoubleType: routine = kIntrinsic_doubleToVariant; break;
    case StringType: routine = kIntrinsic_stringToVariant; break;
    case ObjectType: routine = kIntrinsic_objectToVariant; break;
    case SingleType:
      // There is no routine for Single, so it is widened to a Double first and boxed as one; the
      // Variant then holds a Double.
      value = CompileRefAs(value, IRDataType(DoubleType), code);
      routine = kIntrinsic_doubleToVariant;
      break;
    default: break;
  }
  Ref<SemBase> t = code->NewTemp(IRDataType(string("Variant")), nullptr);
  // Zero marks a source kind that no case above handles, such as Short or an array. The temporary
  // goes back typed as Variant, so the enclosing expression keeps its type.
  if (!routine) {
    ReportTypeMismatch(target, value->GetType(), value->Location());
    return t;
  }
  // No Lock: the temporary keeps the reference the routine hands over.
  ResetReturnTemp(t->GetAddr(), code);
  code->AddLine(PutParam, value->GetAddr(), nilTacAddr, nilTacAddr);
  code->AddLine(Intrinsic, IntrinsicTacAddr(routine), nilTacAddr, t->GetAddr());
  return t;
}

// Conversion operators.

// A conversion between two classes may pass through further Operator_Convert methods, and their
// legality asks the same question again; a pair already being asked about counts as no way
// through, so a cycle of conversions ends.
static SimpleVector<IRDataType> sPairsUnderTest;  // target, source, target, source ...

static bool PairUnderTest(IRDataType const& target, IRDataType const& source) {
  // Entries lie in twos, target then source, hence the step of 2; both halves must match, as the
  // reverse conversion is a different question.
  for (unsigned int i = 0; i + 1 < sPairsUnderTest.size(); i += 2) {
    if (sPairsUnderTest[i] == target && sPairsUnderTest[i + 1] == source) return true;
  }
  return false;
}

// An empty handle for anything but a known class. The search below deletes from the list it gets,
// which relies on LookupMethodsByBase handing out a list that nothing else uses.
static MethodCandidates ConvertMethodsOf(IRDataType const& type) {
  if (type.GetMainType() != ObjectType) return MethodCandidates();
  ClassDeclaration* cls = FindClass(type.GetClass());
  if (!cls) return MethodCandidates();
  return cls->LookupMethodsByBase(string("Operator_Convert"), PlainMethods);
}

// Collects the methods that can carry the conversion. Those of the source class win: the target
// class is asked only when none of them fits. The answer may be an empty handle or an empty list,
// so callers test for both.
static MethodCandidates SearchConversionOperator(IRDataType const& target, IRDataType const& source) {
  MethodCandidates list = ConvertMethodsOf(source);
  if (list) {
    // From the source class: a Function without parameters besides the receiver.
    for (int i = static_cast<int>(list->size()) - 1; i >= 0; --i) {
      FunctionDeclaration* m = (*list)[i];
      // The receiver counts as a parameter, so more than 1 means real arguments. The result need
      // not be the target itself: for a Double target, a method returning Integer stays, as
      // Integer converts on to Double. One that returns the source type is dropped, since it would
      // lead nowhere.
      if (m->CountParameters() > 1 || m->GetType() == source || !IsLegalConversion(target, m->GetType(), nullptr)) {
        list->deleteIdx(i);
      }
    }
    if (list->size() > 0) return list;
  }
  MethodCandidates into = ConvertMethodsOf(target);
  if (!into) return list;
  // Into the target class: a Sub with one value parameter that takes the source.
  for (int i = static_cast<int>(into->size()) - 1; i >= 0; --i) {
    FunctionDeclaration* m = (*into)[i];
    // The two parameters are the receiver and the value. A method taking the target type itself is
    // dropped, as it would need the very conversion being looked for.
    bool keep = m->GetType().Null() && m->CountParameters() == 2 && !(m->GetParameter(1)->GetType() == target) &&
                IsLegalConversion(m->GetParameter(1)->GetType(), source, nullptr);
    if (!keep) into->deleteIdx(i);
  }
  return into;
}

MethodCandidates LookupConversionOperator(IRDataType target, IRDataType source) {
  if (PairUnderTest(target, source)) return MethodCandidates();
  // Refused (the compile has failed), the question is not asked: the pairs stay in step.
  if (!sPairsUnderTest.push_back(target)) return MethodCandidates();
  if (!sPairsUnderTest.push_back(source)) {
    // Takes back the target pushed just before; a lone entry would shift every later pair by one.
    sPairsUnderTest.pop_back();
    return MethodCandidates();
  }
  MethodCandidates list = SearchConversionOperator(target, source);
  sPairsUnderTest.pop_back();
  sPairsUnderTest.pop_back();
  // Popped slots keep their values; the outermost question drops them, so no class name outlives
  // the compile.
  if (sPairsUnderTest.size() == 0) SimpleVector<IRDataType>().swap(sPairsUnderTest);
  return list;
}

bool IsOperatorConversion(IRDataType target, IRDataType source) {
  MethodCandidates list = LookupConversionOperator(target, source);
  return list && list->size() > 0;
}

Ref<SemBase> CompileFromConversionOperator(FunctionDeclaration* method, Ref<SemBase> value, Ref<SemBase> code) {
  // The value becomes the method's receiver, so with nil-object checking on, a nil raises the
  // exception before the method runs.
  value = CheckForNilObject(value);
  Ref<SemBase> r = CompileCall(method, value);
  if (r->Code()) code->Append(r);
  return r;
}

// The method is a Sub that fills in its receiver, so a new object of the target class is made
// first, without constructor arguments. The result is that object and not the call, which has no
// value.
Ref<SemBase> CompileToConversionOperator(IRDataType target, FunctionDeclaration* method, Ref<SemBase> value,
                                         Ref<SemBase> code) {
  Ref<SemBase> id = SemIdentifier::New(target.GetClass());
  id->SetType(target);
  Ref<SemBase> object = CompileNew(id, Ref<SemBase>(), false);
  // The allocation's lines move into the call as its receiver's code; the object stays the value.
  Ref<SemBase> r = CompileCall(method, ConcatList(object, value));
  if (r->Code()) code->Append(r);
  return object;
}

// Each step of a chain of conversion operators is legal on its own; with ambiguous candidates
// (24, the first is taken) a chain could turn in a circle, which this bound ends.
constexpr int kMaxConversionChain = 32;

Ref<SemBase> CompileOperatorConversion(Ref<SemBase> value, IRDataType target, Ref<SemBase> code) {
  static int sDepth = 0;
  MethodCandidates list = LookupConversionOperator(target, value->GetType());
  // The depth grows only around the nested CompileRefAs below, so 32 operators in a row are
  // compiled and the 33rd is reported as a mismatch.
  if (!list || list->size() == 0 || sDepth >= kMaxConversionChain) {
    ReportTypeMismatch(target, value->GetType(), value->Location());
    return value;
  }
  // Reported without stopping: the first candidate is compiled so that later errors can still be
  // found.
  if (list->size() > 1) Error(kErrAmbiguous, value->Location());
  FunctionDeclaration* m = (*list)[0];
  // A method without a result type is the Sub of the target class, one with a result type the
  // Function of the source class; the search lets no other shapes through for ordinary targets.
  Ref<SemBase> r = m->GetType().Null() ? CompileToConversionOperator(target, m, value, code)
                                       : CompileFromConversionOperator(m, value, code);
  ++sDepth;
  // A source method may have returned something short of the target, such as Integer for Double,
  // and that last step is made here. An object built by the target's Sub already has the target
  // type and needs none.
  Ref<SemBase> converted = CompileRefAs(r, target, code);
  --sDepth;
  return converted;
}
