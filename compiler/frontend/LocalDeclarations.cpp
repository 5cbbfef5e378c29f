/*
 * Builds what a method body or the main program declares for itself. Type nodes are identifiers
 * whose declared type carries the meaning; the Const and Dim actions read the type from them and
 * ignore their text. A Dim clause arrives as one flat list of names and bounds, which is cut into
 * single variables, each declared, looked up and then assigned. Constants go to the current
 * method, while variables go through the compile context's shared name handling.
 */
#include "compiler/frontend/LocalDeclarations.h"

#include "compiler/expressions/Arrays.h"
#include "compiler/expressions/Namespaces.h"
#include "compiler/frontend/lexer.h"
#include "compiler/model/ParserError.h"
#include "compiler/model/SrcContext.h"
#include "compiler/model/SymbolUtilities.h"
#include "compiler/statements/Assignments.h"
#include "foundation/utility.h"

namespace {

struct BasicTypeNode {
  int token;
  const char* text;
  SimpleDataType type;
};

// "Object" is any object; "Class" a class-record value.
constexpr BasicTypeNode kBasicTypeNodes[] = {
    {Token::INTEGER, "Integer", IntegerType}, {Token::STRING, "String", StringType},
    {Token::SINGLE, "Single", SingleType},    {Token::DOUBLE, "Double", DoubleType},
    {Token::BOOLEAN, "Boolean", BooleanType}, {Token::COLOR, "Color", ColorType},
    {Token::OBJECT, "Object", ObjectType},    {Token::CLASS, "Class", PointerType},
};
// Taken from the table, so the node cache below has one slot per row and both share an index.
constexpr int kBasicTypeCount = sizeof(kBasicTypeNodes) / sizeof(kBasicTypeNodes[0]);

// Made on first use and kept for the process; callers type a copy or another identifier, never these.
Ref<SemBase> sBasicTypes[kBasicTypeCount];

}  // namespace

Ref<SemBase> BasicType(int token) {
  for (int i = 0; i < kBasicTypeCount; ++i) {
    if (kBasicTypeNodes[i].token != token) continue;
    if (!sBasicTypes[i]) {
      sBasicTypes[i] = SemIdentifier::New(string(kBasicTypeNodes[i].text));
      sBasicTypes[i]->SetType(IRDataType(kBasicTypeNodes[i].type));
    }
    return sBasicTypes[i];
  }
  return Ref<SemBase>();
}

// Types the identifier in place and returns that same node. Having no current module counts as an
// unknown class.
Ref<SemBase> ClassType(Ref<SemBase> identifier) {
  string name = identifier->toString();
  ModuleDeclaration* module = gContext->CurrentModule();
  if (module && module->LookupClass(name)) {
    identifier->SetType(IRDataType(name));
  } else {
    Error(kErrUnknownClass, identifier->Location());
    identifier->SetType(IRDataType(ObjectType));
  }
  return identifier;
}

// No commas gives 1, a lone comma node 2, and a list of two, as in "(,,)", 3.
Ref<SemBase> ArrayRank(Ref<SemBase> commas) {
  long count = 0;
  if (commas) {
    count = 1;
    if (commas->IsList()) {
      count = 0;
      for (Ref<SemBase> item = commas->GetContents(); item; item = item->GetNext()) ++count;
    }
  }
  return SemValue::New(gContext->GetLiteral(count + 1), nullptr);
}

// The node must be new: type may be the shared node from BasicType, and making that an array would
// turn every later use of the keyword into one.
Ref<SemBase> ArrayType(Ref<SemBase> type, Ref<SemBase> dimensions) {
  Ref<SemBase> node = SemIdentifier::New(type->toString());
  node->SetType(type->GetType().AsArray(dimensions->GetValue().GetSInt32()));
  return node;
}

Ref<SemBase> CompileReservedIdentifier() {
  Error(kErrReservedIdentifier);
  return SemIdentifier::New(string("bogus"));
}

Ref<SemBase> CompileConst(Ref<SemBase> name, Ref<SemBase> value) {
  FunctionDeclaration* method = gContext->currentMethod;
  if (name && value && method) {
    VerifyUniqueName(name);
    ConstantDeclaration* constant = ConstantDeclaration::New();
    constant->SetName(name->toString());
    constant->SetType(value->GetType());
    if (value->IsConstant()) {
      constant->SetValue(value->GetValue());
    } else {
      // The constant is still added, with the value's type and 0, so the name is declared despite
      // the error.
      constant->SetValue(IRValue::SInt32(0));
      Error(kErrConstNotConstant);
    }
    method->AddConstant(constant);
  } else if (!value) {
    Error(kErrUnknownName);
  }
  // Outside a method the pre-scan has declared the constant already.
  return Ref<SemBase>();
}

Ref<SemBase> CompileDeclaration(Ref<SemBase> names, Ref<SemBase> type, Ref<SemBase> initialValue) {
  Ref<SemBase> code = SemCode::New(IRDataType(), nullptr);
  // Computed once, before any variable is set: every name of the clause gets the same value.
  if (initialValue && initialValue->GetAddr() != nilTacAddr &&
      (!initialValue->Code() || !initialValue->GetAddr()->IsConstant())) {
    initialValue = FlattenExpression(code, initialValue);
  }

  Ref<SemBase> current;
  SimpleVector<Ref<SemBase> > bounds;
  Ref<SemBase> item = names && names->IsList() ? names->GetContents() : names;
  bool list = names && names->IsList();
  // Identifiers start a variable and other items are bounds of the one before. For the items a, 3,
  // 4, b, reaching b declares a with bounds 3 and 4, then clears the bounds.
  for (; item; item = list ? item->GetNext() : Ref<SemBase>()) {
    if (!item->IsIdentifier()) {
      if (!bounds.push_back(item)) return code;  // refused: the compile has failed
      continue;
    }
    if (current) {
      Ref<SemBase> declared = DeclareOneVar(current, bounds, type, initialValue);
      if (declared->Code()) code->Append(declared);
    }
    current = item;
    bounds.deleteAll();
  }
  // The loop declares a name only on meeting the next one, so the last is still pending here.
  if (current) {
    Ref<SemBase> declared = DeclareOneVar(current, bounds, type, initialValue);
    if (declared->Code()) code->Append(declared);
  }
  return code;
}

Ref<SemBase> DeclareOneVar(Ref<SemBase> name, SimpleVector<Ref<SemBase> >& bounds, Ref<SemBase> type,
                           Ref<SemBase> initialValue) {
  IRDataType declared = type->GetType();
  // The number of bounds is the rank: two bounds make a two-dimensional array.
  if (bounds.size() > 0) declared = declared.AsArray(static_cast<int>(bounds.size()));
  name->SetType(declared);
  AddDeclaredName(name);
  Ref<SemBase> variable = CompileLookup(name, Ref<SemBase>(), Ref<SemBase>(), ValueOptional, kErrUnknownName, false);
  // Allocation takes the element type, not the array type set above. An explicit initial value
  // replaces the allocation, and the bounds then count only for the rank.
  if (bounds.size() > 0 && !initialValue) initialValue = AllocateNewArray(bounds, type->GetType());
  if (!initialValue) return variable;
  Ref<SemBase> code = SemCode::NewValueWrapper(variable, &name->Location());
  AssignToSymbol(variable->GetAddr(), initialValue, code);
  return code;
}

void VerifyMemberDeclaredOnce(Ref<SemBase> name) {
  if (gContext->inClass)
    VerifyDeclaredOnceIn(gContext->currentClass, name);
  else
    VerifyDeclaredOnceIn(gContext->CurrentModule(), name);
}
