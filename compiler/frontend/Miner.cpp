// The declaration pre-scan. Every scan reads tokens with GetToken and the value of the token last
// read from yylval; none of them reports an error, a malformed line is recorded as far as it goes.
#include "compiler/frontend/Miner.h"

#include "compiler/frontend/lexer.h"
#include "compiler/model/NameMangler.h"
#include "compiler/model/ParserError.h"
#include "foundation/IntMap.h"
#include "foundation/stringmap.h"

#include <stddef.h>
#include <stdint.h>

#include <new>

namespace {

typedef ScopedDeclaration::Scope Scope;

const char* sText = "";  // what the lexer reads; the block scans skip lines over its bytes

const char kLocalDeclareBaseName[] = "% declare";
const char kLookupBaseName[] = "__Lookup";
const char kSelectorName[] = "__Selector";

// ---- tokens ----

bool IsEndOfLine(int t) { return t == Token::EOL || t == kEndOfText; }

// The lexer reports an "=" at a statement's start as an assignment; here both are the one sign.
bool IsEquals(int t) { return t == '=' || t == Token::ASSIGN; }

bool IsAccessKeyword(int t) { return t == Token::PUBLIC || t == Token::PROTECTED || t == Token::PRIVATE; }

Scope ScopeOf(int accessKeyword) {
  if (accessKeyword == Token::PRIVATE) return ScopedDeclaration::PrivateScope;
  if (accessKeyword == Token::PROTECTED) return ScopedDeclaration::ProtectedScope;
  return ScopedDeclaration::PublicScope;
}

// The name of the token last read, or the empty string when it is no identifier.
string CurrentName() {
  if (yylval && yylval->IsIdentifier()) return yylval->toString();
  return string();
}

// The literal the lexer attached to the token last read.
IRValue CurrentLiteral() {
  TacAddr const* operand = yylval ? yylval->GetAddr() : nullptr;
  if (!operand || !operand->IsConstant()) return kIRZeroValue;
  return operand->GetValue();
}

// The token as the lexer renders it: a name as itself, a string literal in its double quotes.
string CurrentTokenText() {
  if (!yylval || yylval == kNullSemBase) return string();
  if (yylval->IsIdentifier()) return yylval->toString();
  TacAddr const* operand = yylval->GetAddr();
  if (!operand || !operand->IsConstant()) return string();
  return yylval->toString();
}

// Inside blocks a line is skipped over its raw bytes, up to (not over) the line end, so the next
// token is that line end. A token that is itself the line end leaves no rest to skip.
void SkipRestOfLine(int current) {
  if (IsEndOfLine(current)) return;
  for (;;) {
    char c = sText[sState.readOffset];
    if (c == 0 || c == '\n' || c == '\r') return;
    ++sState.readOffset;
  }
}

// At top level a line is skipped by tokens, so a continued line goes whole.
void SkipTokensToEndOfLine(int current) {
  while (!IsEndOfLine(current)) current = GetToken();
}

// ---- small builders ----

// A record nobody locked is freed the way its owners would free it.
template <class T>
void Discard(T* record) {
  if (!record) return;
  record->Lock();
  record->Unlock();
}

ParameterDeclaration* NewParameter(const char* name, IRDataType const& type) {
  ParameterDeclaration* parameter = ParameterDeclaration::New();
  if (!parameter) return nullptr;  // refused: the compile has failed
  parameter->SetName(string(name));
  parameter->SetType(type);
  return parameter;
}

// The hidden first parameter of a class method ("self") or an event ("me"), typed by the class's
// plain name.
void AddReceiver(FunctionDeclaration* method, ClassDeclaration* cls, const char* name) {
  method->AddParameter(NewParameter(name, IRDataType(cls->GetName())));
}

// Integer defaults written as floats: truncated toward zero, and saturated where the value does not
// fit 32 bits (a double-to-int conversion outside the range is undefined).
int32_t TruncateToInt32(double value) {
  if (value != value) return 0;  // NaN, from a literal such as 0e999
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Negation that wraps for the one value whose negation does not fit (&H80000000).
int32_t NegateWrapping(int32_t v) { return static_cast<int32_t>(0u - static_cast<uint32_t>(v)); }

double CurrentNumber(int t) {
  IRValue value = CurrentLiteral();
  return t == Token::INTLIT ? static_cast<double>(value.GetSInt32()) : value.GetDouble();
}

// ---- the block scans' shared steps ----

// A class declared in a module: its statics, methods (but its Declares), handlers and property
// storage are named after the module; its own name, events and constants are not.
void QualifyClass(ClassDeclaration* cls, string moduleName) {
  cls->qualifiedName = QualifyName(moduleName, cls->qualifiedName);
  for (unsigned int i = 0; i < cls->CountMethods(); ++i) {
    FunctionDeclaration* method = cls->GetMethod(i);
    if (!method->External()) method->SetName(QualifyName(moduleName, method->GetName()));
  }
  for (unsigned int i = 0; i < cls->CountHandledEvents(); ++i) {
    HandledEvent* handled = cls->GetHandledEvent(i);
    handled->SetHandlerName(QualifyName(moduleName, handled->GetHandlerName()));
  }
  for (unsigned int i = 0; i < cls->CountProperties(); ++i) {
    PropertyDeclaration* property = cls->GetProperty(i);
    property->linkName = QualifyName(moduleName, property->linkName);
  }
}

// Own properties are laid out in text order without alignment; inheritance moves them behind the
// parent's fields later.
void LayOutProperty(ClassDeclaration* cls, PropertyDeclaration* property, Scope scope) {
  property->SetScope(scope);
  property->linkName = QualifyName(cls->GetName(), property->linkName);
  property->storageOffset = cls->GetStorageSize();
  cls->SetStorageSize(cls->GetStorageSize() + property->GetType().StorageSize());
  property->slot = cls->propertySlotCount;
  cls->propertySlotCount += 1;
}

FunctionDeclaration* ParseMethod(int keyword, bool& errorFlag, ClassDeclaration* cls) {
  return keyword == Token::FUNCTION ? ParseFunctionDeclaration(errorFlag, cls) : ParseSubDeclaration(errorFlag, cls);
}

// "End" read: the next token says which block it closes. Returns true when the block ends.
bool EndsBlock(int ownKeyword, bool& errorFlag) {
  static const int kBlockKeywords[] = {Token::SUB, Token::FUNCTION, Token::CLASS, Token::INTERFACE,
                                       Token::MODULE};
  int t = GetToken();
  if (t == ownKeyword) return true;
  for (int keyword : kBlockKeywords) {
    if (t == keyword) {
      errorFlag = true;
      return true;
    }
  }
  SkipRestOfLine(t);
  return false;
}

}  // namespace

// ---- entries ----

void PointLexerAt(const char* text) {
  sText = text ? text : "";
  InitLexer(sText);
}

ModuleDeclaration* ExtractDeclarations(const char* text, bool& errorFlag, ModuleDeclaration* module) {
  if (!module) module = ModuleDeclaration::New();
  if (!module) return nullptr;  // refused: the compile has failed
  PointLexerAt(text);
  ParseTopLevelDeclarations(module, errorFlag);
  ConnectClassesToParents(module);
  ExportPublicModuleDeclarations(module);
  return module;
}

FunctionDeclaration* ExtractMethodDeclaration(string text, ClassDeclaration* owner) {
  string copy = text;  // the lexer reads it in place; it must outlive the scan
  PointLexerAt(copy.CString());
  Scope scope = ScopedDeclaration::PublicScope;
  int t = GetToken();
  if (IsAccessKeyword(t)) {
    scope = ScopeOf(t);
    t = GetToken();
  }
  FunctionDeclaration* method = nullptr;
  if (t == Token::SUB || t == Token::FUNCTION) {
    method = ParseMethodDeclaration(t == Token::FUNCTION, owner);
    if (method) method->SetScope(scope);
  }
  PointLexerAt("");  // leave the lexer on nothing rather than on the copy, which goes now
  return method;
}

PropertyDeclaration* ExtractPropertyDeclaration(string text) {
  string copy = text;
  PointLexerAt(copy.CString());
  Scope scope = ScopedDeclaration::PublicScope;
  int t = GetToken();
  bool named = true;
  if (t == Token::PUBLIC || t == Token::DIM) {
    GetToken();
  } else if (t == Token::PRIVATE || t == Token::PROTECTED) {
    scope = ScopeOf(t);
    GetToken();
  } else if (t != Token::IDENT) {
    named = false;
  }
  PropertyDeclaration* first = nullptr;
  if (named) {
    SimpleVector<PropertyDeclaration*> properties = ParsePropertyDeclaration();
    for (unsigned long i = 0; i < properties.size(); ++i) {
      if (i == 0)
        first = properties[i];
      else
        Discard(properties[i]);
    }
    if (first) first->SetScope(scope);
  }
  PointLexerAt("");
  return first;
}

// ---- block scans ----

void ParseTopLevelDeclarations(ModuleDeclaration* module, bool& errorFlag) {
  for (;;) {
    int t = GetToken();
    switch (t) {
      case kEndOfText:
        return;
      case Token::EOL:
        break;
      case Token::SUB:
      case Token::FUNCTION:
        module->AddMethod(ParseMethod(t, errorFlag, nullptr));
        break;
      case Token::CLASS:
        module->AddClass(ParseClassDeclaration(errorFlag));
        break;
      case Token::INTERFACE: {
        ClassDeclaration* interface = ParseInterfaceDeclaration(errorFlag);
        if (interface) interface->AddMethod(MakeClassLookupFunction(interface));
        module->AddClass(interface);
        break;
      }
      case Token::MODULE: {
        ModuleDeclaration* nested = ParseModuleDeclaration(errorFlag);
        nested->SetParent(module);
        module->AddModule(nested);
        break;
      }
      case Token::CONST:
        module->AddConstant(ParseConstantDeclaration());
        break;
      case Token::DIM: {
        GetToken();
        SimpleVector<PropertyDeclaration*> properties = ParsePropertyDeclaration();
        for (unsigned long i = 0; i < properties.size(); ++i) module->AddProperty(properties[i]);
        break;
      }
      default:
        // Access keywords, Declare, directives, End and statements: only blocks know them.
        SkipTokensToEndOfLine(t);
        break;
    }
  }
}

ModuleDeclaration* ParseModuleDeclaration(bool& errorFlag) {
  ModuleDeclaration* module = ModuleDeclaration::New();
  if (!module) return nullptr;  // refused: the compile has failed
  module->SetName(ParseDeclarationName());
  string name = module->GetName();
  for (;;) {
    Scope scope = ScopedDeclaration::PublicScope;
    int t = GetToken();
    while (IsAccessKeyword(t)) {  // the keyword belongs to the member after it, not to the line
      scope = ScopeOf(t);
      t = GetToken();
    }
    switch (t) {
      case kEndOfText:
        errorFlag = true;
        return module;
      case Token::EOL:
        break;
      case Token::SUB:
      case Token::FUNCTION: {
        FunctionDeclaration* method = ParseMethod(t, errorFlag, nullptr);
        if (!method) break;  // refused: the compile has failed
        method->SetScope(scope);
        method->SetName(QualifyName(name, method->GetName()));
        module->AddMethod(method);
        break;
      }
      case Token::DECLARE: {
        FunctionDeclaration* external = ParseExternalDeclaration(false, nullptr);
        if (external) external->SetScope(scope);
        module->AddMethod(external);
        break;
      }
      case Token::DIM:
      case Token::IDENT: {
        if (t == Token::DIM) GetToken();
        SimpleVector<PropertyDeclaration*> properties = ParsePropertyDeclaration();
        for (unsigned long i = 0; i < properties.size(); ++i) {
          properties[i]->SetScope(scope);
          properties[i]->linkName = QualifyName(name, properties[i]->linkName);
          module->AddProperty(properties[i]);
        }
        break;
      }
      case Token::CONST: {
        ConstantDeclaration* constant = ParseConstantDeclaration();
        if (constant) constant->SetScope(scope);
        module->AddConstant(constant);
        break;
      }
      case Token::CLASS: {
        ClassDeclaration* cls = ParseClassDeclaration(errorFlag);
        if (!cls) break;  // refused: the compile has failed
        QualifyClass(cls, name);
        cls->SetScope(scope);
        module->AddClass(cls);
        break;
      }
      case Token::END:
        if (EndsBlock(Token::MODULE, errorFlag)) return module;
        break;
      default:
        // Interface and Module lines too: their members then count as this module's.
        SkipRestOfLine(t);
        break;
    }
  }
}

ClassDeclaration* ParseClassDeclaration(bool& errorFlag) {
  ClassDeclaration* cls = ClassDeclaration::New();
  if (!cls) return nullptr;  // refused: the compile has failed
  cls->SetType(IRDataType(ObjectType));
  cls->SetName(ParseDeclarationName());
  cls->qualifiedName = cls->GetName();
  bool ended = false;
  while (!ended) {
    Scope scope = ScopedDeclaration::PublicScope;
    int t = GetToken();
    while (IsAccessKeyword(t)) {
      scope = ScopeOf(t);
      t = GetToken();
    }
    switch (t) {
      case kEndOfText:
        errorFlag = true;
        ended = true;
        break;
      case Token::EOL:
        break;
      case Token::SUB:
      case Token::FUNCTION: {
        FunctionDeclaration* method = ParseMethod(t, errorFlag, cls);
        if (method) method->SetScope(scope);
        cls->AddMethod(method);
        if (method && scope != ScopedDeclaration::PrivateScope)
          method->SetDispatchMethod(FunctionDeclaration::VtableDispatch);
        break;
      }
      case Token::DECLARE: {
        FunctionDeclaration* external = ParseExternalDeclaration(false, cls);
        if (external) external->SetScope(scope);
        cls->AddMethod(external);
        break;
      }
      case Token::INHERITS:
        // Only the first names the parent; a later one's line is read on as members.
        if (cls->GetType().GetClass().Length() == 0) cls->SetType(IRDataType(ParseDeclarationName()));
        break;
      case Token::IMPLEMENTS:
        cls->AddImplementedInterface(ParseDeclarationName());
        break;
      case Token::NEW:
        if (GetToken() == Token::EVENT) {
          FunctionDeclaration* event = ParseNewEventDeclaration(cls);
          if (event) event->SetScope(ScopedDeclaration::PrivateScope);
          cls->AddEvent(event);
        }
        break;
      case Token::DIM:
      case Token::IDENT: {
        if (t == Token::DIM && GetToken() != Token::IDENT) break;
        SimpleVector<PropertyDeclaration*> properties = ParsePropertyDeclaration();
        for (unsigned long i = 0; i < properties.size(); ++i) {
          LayOutProperty(cls, properties[i], scope);
          cls->AddProperty(properties[i]);
        }
        break;
      }
      case Token::CONST: {
        ConstantDeclaration* constant = ParseConstantDeclaration();
        if (constant) constant->SetScope(scope);
        cls->AddConstant(constant);
        break;
      }
      case Token::END:
        ended = EndsBlock(Token::CLASS, errorFlag);
        break;
      default:
        SkipRestOfLine(t);
        break;
    }
  }
  cls->AddMethod(MakeClassLookupFunction(cls));
  return cls;
}

ClassDeclaration* ParseInterfaceDeclaration(bool& errorFlag) {
  ClassDeclaration* interface = ClassDeclaration::New();
  if (!interface) return nullptr;  // refused: the compile has failed
  interface->SetName(ParseDeclarationName());
  interface->SetInterfaceFlag(true);
  interface->SetType(IRDataType(ObjectType));
  for (;;) {
    int t = GetToken();
    switch (t) {
      case kEndOfText:
        errorFlag = true;
        return interface;
      case Token::EOL:
        break;
      case Token::SUB:
      case Token::FUNCTION: {
        // An interface method has no body.
        FunctionDeclaration* method = ParseMethodDeclaration(t == Token::FUNCTION, interface);
        if (method) method->SetDispatchMethod(FunctionDeclaration::VtableDispatch);
        interface->AddMethod(method);
        break;
      }
      case Token::END:
        if (EndsBlock(Token::INTERFACE, errorFlag)) return interface;
        break;
      default:
        // Access keywords too: an interface's methods are all public.
        SkipRestOfLine(t);
        break;
    }
  }
}

FunctionDeclaration* MakeClassLookupFunction(ClassDeclaration* cls) {
  if (!cls) return nullptr;
  FunctionDeclaration* lookup = FunctionDeclaration::New();
  if (!lookup) return nullptr;  // refused: the compile has failed
  lookup->SetName(QualifyName(cls->GetName(), string(kLookupBaseName)));
  lookup->SetBaseName(string(kLookupBaseName));
  lookup->SetType(IRDataType(PointerType));
  lookup->SetDispatchMethod(FunctionDeclaration::NormalDispatch);
  lookup->SetScope(ScopedDeclaration::PrivateScope);
  return lookup;
}

FunctionDeclaration* ParseSubDeclaration(bool& errorFlag, ClassDeclaration* cls) {
  FunctionDeclaration* method = ParseMethodDeclaration(false, cls);
  ParseMethodBody(errorFlag, Token::SUB, method);
  return method;
}

FunctionDeclaration* ParseFunctionDeclaration(bool& errorFlag, ClassDeclaration* cls) {
  FunctionDeclaration* method = ParseMethodDeclaration(true, cls);
  ParseMethodBody(errorFlag, Token::FUNCTION, method);
  return method;
}

// ---- member declarations ----

string ParseDeclarationName() {
  GetToken();
  return CurrentName();
}

// A Sub and a Function head read alike: any head may carry "As".
FunctionDeclaration* ParseMethodDeclaration(bool, ClassDeclaration* cls) {
  FunctionDeclaration* method = FunctionDeclaration::New();
  if (!method) return nullptr;  // refused: the compile has failed
  method->SetBaseName(ParseDeclarationName());
  method->SetName(method->GetBaseName());
  if (cls) {
    // The plain class name: a module's qualifier comes last, after the whole class.
    AddReceiver(method, cls, "self");
    method->SetName(QualifyName(cls->GetName(), method->GetName()));
    method->SetName(AddParameterDescriptionToName(method->GetName(), IRDataType(cls->GetName())));
  }
  int t = GetToken();
  if (t == '(') {
    ParseParameterList(method);
    t = GetToken();
  }
  if (t == Token::AS) {
    IRDataType type = ParseDataType();
    t = GetToken();
    if (t == '(') {
      int dimensions = 1;
      do t = GetToken();
      while (t == ',' && ++dimensions);
      if (t == ')') {
        type = type.AsArray(dimensions);
        t = GetToken();
      }
    }
    method->SetType(type);
    method->SetName(AddReturnTypeDescriptionToName(method->GetName(), type));
  }
  if (cls && t == Token::HANDLES) ParseEventHandler(method, cls);
  return method;
}

namespace {

// What the parameter list has read of the parameter it is on.
struct ParameterState {
  ParameterDeclaration* current = nullptr;
  int dimensions = 0;
  bool byReference = false;
  bool optional = false;
  ParameterModifier modifier = NoModifier;
};

ParameterDeclaration* CurrentParameter(ParameterState& state) {
  if (!state.current) state.current = ParameterDeclaration::New();
  return state.current;
}

// The designator follows the modifier as read, even for a parameter without "As" whose record
// never received it.
void FinishParameter(FunctionDeclaration* method, ParameterState& state) {
  ParameterDeclaration* parameter = state.current;
  method->AddParameter(parameter);
  if (!parameter->GetType().Null())
    method->SetName(AddParameterDescriptionToName(method->GetName(), parameter->GetType()));
  if (state.modifier == ExtendsModifier)
    method->SetName(AddExtendsDesignatorToName(method->GetName()));
  else if (state.modifier == AssignsModifier)
    method->SetName(AddAssignsDesignatorToName(method->GetName()));
  state = ParameterState();
}

}  // namespace

void ParseParameterList(FunctionDeclaration* method) {
  ParameterState state;
  for (;;) {
    int t = GetToken();
    switch (t) {
      case Token::BYREF:
        state.byReference = true;
        break;
      case Token::BYVAL:
        state.byReference = false;
        break;
      case Token::OPTIONAL:
        state.optional = true;
        break;
      case Token::ASSIGNS:
        state.modifier = AssignsModifier;
        break;
      case Token::EXTENDS:
        state.modifier = ExtendsModifier;
        break;
      case Token::PARAMARRAY:
        state.modifier = ParamArrayModifier;
        break;
      case Token::IDENT: {
        ParameterDeclaration* parameter = CurrentParameter(state);
        if (!parameter) break;  // refused: the compile has failed
        parameter->SetName(CurrentName());
        if (state.optional) parameter->SetMode(ParameterDeclaration::OptionalParameter);
        break;
      }
      case '(': {
        state.dimensions = 1;
        int u;
        do u = GetToken();
        while (u == ',' && ++state.dimensions);
        break;
      }
      case Token::AS: {
        ParameterDeclaration* parameter = CurrentParameter(state);
        IRDataType type = ParseDataType();
        if (!parameter) break;  // refused: the compile has failed
        parameter->modifier = state.modifier;
        if (state.modifier == ParamArrayModifier) state.dimensions = 1;
        if (state.dimensions > 0) type = type.AsArray(state.dimensions);
        if (state.byReference) type = type.AsReference();
        parameter->SetType(type);
        break;
      }
      case ',':
        if (state.current) FinishParameter(method, state);
        break;
      case ')':
      case Token::EOL:
      case kEndOfText:
        if (state.current) FinishParameter(method, state);
        return;
      default:
        if (IsEquals(t) && state.current) {
          ParseParameterDefaultValue(state.current);
          if (state.current->GetName() == kSelectorName)
            state.current->SetMode(ParameterDeclaration::FixedDefaultParameter);
        }
        break;
    }
  }
}

void ParseParameterDefaultValue(ParameterDeclaration* parameter) {
  SimpleDataType type = parameter->GetType().GetMainType();
  bool signed_ = type == IntegerType || type == SingleType || type == DoubleType;
  LexerState beforeValue = sState;
  int t = GetToken();
  double sign = 1.0;
  if (signed_ && t == '-') {
    sign = -1.0;
    beforeValue = sState;
    t = GetToken();
  }
  // "delimiter As String=)": nothing is written, the list's own token stays for the list and the
  // parameter stays required.
  if (t == ')' || t == ',' || IsEndOfLine(t)) {
    sState = beforeValue;
    return;
  }
  bool number = t == Token::INTLIT || t == Token::FLOATLIT;
  IRValue value;
  bool recorded = true;
  switch (type) {
    case ColorType:
      recorded = t == Token::COLORLIT;
      if (recorded) value = IRValue::SInt32(CurrentLiteral().GetSInt32());
      break;
    case IntegerType:
      recorded = number;
      if (t == Token::INTLIT) {
        int32_t v = CurrentLiteral().GetSInt32();
        value = IRValue::SInt32(sign < 0 ? NegateWrapping(v) : v);
      } else if (t == Token::FLOATLIT) {
        value = IRValue::SInt32(TruncateToInt32(sign * CurrentLiteral().GetDouble()));
      }
      break;
    case BooleanType:
      recorded = t == Token::TRUE_KW || t == Token::FALSE_KW;
      value = IRValue::SInt32(t == Token::TRUE_KW ? 1 : 0);
      break;
    case SingleType:
      recorded = number;
      if (number) value = IRValue::Single(static_cast<float>(sign * CurrentNumber(t)));
      break;
    case DoubleType:
      recorded = number;
      if (number) value = IRValue::Double(sign * CurrentNumber(t));
      break;
    case StringType:
      recorded = t == Token::STRLIT;
      if (recorded) value = CurrentLiteral();
      break;
    case ObjectType:
      recorded = t == Token::NIL;
      value = kIRZeroValue;
      break;
    default:  // no type yet, arrays, ByRef, Class: the token is read and nothing kept
      recorded = false;
      break;
  }
  if (!recorded) return;
  parameter->SetDefaultValue(value);
  parameter->SetMode(ParameterDeclaration::OptionalParameter);
}

static IRDataType DataTypeOfToken(int token) {
  switch (token) {
    case Token::INTEGER: return IRDataType(IntegerType);
    case Token::STRING: return IRDataType(StringType);
    case Token::SINGLE: return IRDataType(SingleType);
    case Token::DOUBLE: return IRDataType(DoubleType);
    case Token::BOOLEAN: return IRDataType(BooleanType);
    case Token::COLOR: return IRDataType(ColorType);
    case Token::OBJECT: return IRDataType(ObjectType);
    case Token::CLASS: return IRDataType(PointerType);
    case Token::IDENT: return IRDataType(CurrentName());
    default: return IRDataType();
  }
}

IRDataType ParseDataType() { return DataTypeOfToken(GetToken()); }

void ParseEventHandler(FunctionDeclaration* method, ClassDeclaration* cls) {
  string eventName = method->GetBaseName();
  if (GetToken() != Token::EVENT) return;
  method->SetName(AddEventDesignatorToName(method->GetName()));
  method->SetBaseName(AddEventDesignatorToName(method->GetBaseName()));
  cls->AddHandledEvent(HandledEvent::New(eventName, method->GetName()));
}

SimpleVector<PropertyDeclaration*> ParsePropertyDeclaration() {
  SimpleVector<PropertyDeclaration*> properties;
  SimpleVector<string> names;        // read, waiting for their "As"
  SimpleVector<int> dimensionCounts;
  // A refusal (the compile has failed) ends the declaration: the two lists stay in step.
  if (!names.push_back(CurrentName()) || !dimensionCounts.push_back(0)) return properties;
  for (;;) {
    int t = GetToken();
    if (t == ',') continue;
    if (t == '(') {
      unsigned long last = dimensionCounts.size();
      if (last > 0) dimensionCounts[last - 1] += 1;
      // Nested parentheses (a call in a bound or a constructor argument) are skipped whole.
      int depth = 1;
      for (;;) {
        int u = GetToken();
        if (IsEndOfLine(u)) break;
        if (u == '(') depth += 1;
        if (u == ')' && --depth == 0) break;
        if (u == ',' && depth == 1 && last > 0) dimensionCounts[last - 1] += 1;
      }
      continue;
    }
    if (t == Token::AS) {
      // Dim o As New Foo(...): the variable has the type of the class made; the arguments that
      // follow are skipped like bounds, with no name left to count them for.
      int u = GetToken();
      if (u == Token::NEW) u = GetToken();
      IRDataType type = DataTypeOfToken(u);
      for (unsigned long i = 0; i < names.size(); ++i) {
        PropertyDeclaration* property = PropertyDeclaration::New();
        if (!property) return properties;
        property->SetName(names[i]);
        property->linkName = names[i];
        property->SetType(dimensionCounts[i] > 0 ? type.AsArray(dimensionCounts[i]) : type);
        if (!properties.push_back(property)) {
          delete property;  // no lock yet: no one else holds it
          return properties;
        }
      }
      names = SimpleVector<string>();
      dimensionCounts = SimpleVector<int>();
      continue;
    }
    if (t == Token::IDENT) {
      if (!names.push_back(CurrentName())) return properties;
      if (!dimensionCounts.push_back(0)) {
        names.pop_back();
        return properties;
      }
      continue;
    }
    return properties;  // names still waiting for an "As" are dropped
  }
}

ConstantDeclaration* ParseConstantDeclaration() {
  ConstantDeclaration* constant = ConstantDeclaration::New();
  if (!constant) return nullptr;  // refused: the compile has failed
  constant->SetName(ParseDeclarationName());
  if (!IsEquals(GetToken())) return constant;
  int t = GetToken();
  bool negated = false;
  bool inverted = false;
  if (t == '-') {
    negated = true;
    t = GetToken();
  } else if (t == Token::NOT) {
    inverted = true;
    t = GetToken();
  }
  // Only this one token: the rest of an expression is the grammar's.
  IRValue value;
  IRDataType type;
  switch (t) {
    case Token::INTLIT: {
      int32_t v = CurrentLiteral().GetSInt32();
      type = IRDataType(IntegerType);
      value = IRValue::SInt32(negated ? NegateWrapping(v) : v);
      break;
    }
    case Token::FLOATLIT: {
      double v = CurrentLiteral().GetDouble();
      type = IRDataType(DoubleType);
      value = IRValue::Double(negated ? -v : v);  // negation flips the sign bit, zero included
      break;
    }
    case Token::STRLIT:
      type = IRDataType(StringType);
      value = CurrentLiteral();
      break;
    case Token::TRUE_KW:
    case Token::FALSE_KW:
      type = IRDataType(BooleanType);
      value = IRValue::SInt32((t == Token::TRUE_KW) != inverted ? 1 : 0);
      break;
    case Token::NIL:
      type = IRDataType(ObjectType);
      value = kIRZeroValue;
      break;
    case Token::COLORLIT:
      type = IRDataType(ColorType);
      value = IRValue::SInt32(CurrentLiteral().GetSInt32());
      break;
    default:
      break;
  }
  constant->SetType(type);
  constant->SetValue(value);
  return constant;
}

FunctionDeclaration* ParseNewEventDeclaration(ClassDeclaration* cls) {
  FunctionDeclaration* event = FunctionDeclaration::New();
  if (!event) return nullptr;  // refused: the compile has failed
  event->SetBaseName(ParseDeclarationName());
  event->SetName(event->GetBaseName());
  AddReceiver(event, cls, "me");  // no code in the name
  event->SetDispatchMethod(FunctionDeclaration::EventDispatch);
  int t = GetToken();
  if (t == '(') {
    ParseParameterList(event);
    t = GetToken();
  }
  if (t == Token::AS) event->SetType(ParseDataType());
  return event;
}

namespace {

// The Declare-only types, written as names.
struct DeclareTypeName {
  const char* name;
  SimpleDataType type;
};
const DeclareTypeName kDeclareParameterTypes[] = {
    {"PString", PStringType}, {"CString", CStringType}, {"WindowPtr", WindowPtrType},
    {"Ptr", PtrType},         {"OSType", OSTypeType},   {"Short", ShortType},
};
// A result is mapped only for these two.
const DeclareTypeName kDeclareResultTypes[] = {{"Ptr", PtrType}, {"Short", ShortType}};

template <size_t N>
IRDataType MapDeclareType(IRDataType const& type, const DeclareTypeName (&table)[N]) {
  if (type.GetMainType() != ObjectType) return type;  // ByRef and arrays keep their types
  string className = type.GetClass();
  for (const DeclareTypeName& entry : table)
    if (className == entry.name) return IRDataType(entry.type);
  return type;
}

}  // namespace

FunctionDeclaration* ParseExternalDeclaration(bool local, ClassDeclaration* cls) {
  FunctionDeclaration* external = FunctionDeclaration::New();
  if (!external) return nullptr;  // refused: the compile has failed
  int t = GetToken();
  if (t != Token::SUB && t != Token::FUNCTION) return external;
  bool isFunction = t == Token::FUNCTION;
  string declaredName = ParseDeclarationName();
  external->SetBaseName(local ? string(kLocalDeclareBaseName) : declaredName);
  external->SetExternal(true);
  if (cls) AddReceiver(external, cls, "self");
  if (GetToken() == Token::LIB) {
    int library = GetToken();
    // Inside a body the library stays as written, a quoted literal or a constant's name, for the
    // Declare statement to resolve; elsewhere only a literal's text counts.
    if (local)
      external->SetSourceLibrary(CurrentTokenText());
    else if (library == Token::STRLIT)
      external->SetSourceLibrary(CurrentLiteral().text);
  }
  string linkName = declaredName;
  t = GetToken();
  if (t == Token::IDENT && CurrentName() == "Alias") {
    if (GetToken() == Token::STRLIT) linkName = CurrentLiteral().text;
    t = GetToken();
  }
  if (t == '(') {
    ParseParameterList(external);
    if (isFunction) t = GetToken();
  }
  for (unsigned int i = 0; i < external->CountParameters(); ++i) {
    ParameterDeclaration* parameter = external->GetParameter(i);
    parameter->SetType(MapDeclareType(parameter->GetType(), kDeclareParameterTypes));
  }
  if (isFunction && t == Token::AS) external->SetType(MapDeclareType(ParseDataType(), kDeclareResultTypes));
  external->SetName(linkName);  // the codes the parameter list appended go: a Declare links as named
  return external;
}

PropertyDeclaration* ParsePropertyBlockDeclaration(bool& errorFlag, ClassDeclaration* cls) {
  PropertyDeclaration* property = PropertyDeclaration::New();
  if (!property) return nullptr;  // refused: the compile has failed
  property->SetName(ParseDeclarationName());
  property->computed = true;
  if (GetToken() == Token::AS) property->SetType(ParseDataType());
  for (;;) {
    int t = GetToken();
    if (t == kEndOfText) return property;
    if (t == Token::IDENT && CurrentName() == "Get") {
      if (FunctionDeclaration* getter = ParseGetterDeclaration(errorFlag, property, cls))
        property->getterName = getter->GetName();
    } else if (t == Token::IDENT && CurrentName() == "Set") {
      if (FunctionDeclaration* setter = ParseSetterDeclaration(errorFlag, property, cls))
        property->setterName = setter->GetName();
    } else if (t == Token::END) {
      int u = GetToken();
      if (u == Token::SUB || u == Token::FUNCTION || u == Token::CLASS || u == Token::INTERFACE ||
          u == Token::MODULE) {
        errorFlag = true;
        return property;
      }
    }
  }
}

namespace {

// The accessors share one shape: "C.p.Get%i%o<C>i", "C.p.Set%%o<C>ii".
FunctionDeclaration* ParseAccessor(bool& errorFlag, PropertyDeclaration* property, ClassDeclaration* cls,
                                   const char* accessor, bool isGetter) {
  FunctionDeclaration* method = FunctionDeclaration::New();
  if (!method) return nullptr;  // refused: the compile has failed
  method->SetBaseName(QualifyName(property->GetName(), string(accessor)));
  method->SetName(QualifyName(cls->GetName(), method->GetBaseName()));
  if (isGetter) {
    method->SetType(property->GetType());
    method->SetName(AddReturnTypeDescriptionToName(method->GetName(), property->GetType()));
  }
  IRDataType self(cls->GetName());
  method->AddParameter(NewParameter("self", self));
  method->SetName(AddParameterDescriptionToName(method->GetName(), self));
  IRDataType selector(IntegerType);
  method->AddParameter(NewParameter(kSelectorName, selector));
  method->SetName(AddParameterDescriptionToName(method->GetName(), selector));
  if (!isGetter) {
    method->AddParameter(NewParameter("value", property->GetType()));
    method->SetName(AddParameterDescriptionToName(method->GetName(), property->GetType()));
  }
  method->SetScope(ScopedDeclaration::PrivateScope);
  method->SetDispatchMethod(FunctionDeclaration::NormalDispatch);
  cls->AddMethod(method);
  ParseMethodBody(errorFlag, Token::IDENT, method);
  return method;
}

}  // namespace

FunctionDeclaration* ParseGetterDeclaration(bool& errorFlag, PropertyDeclaration* property, ClassDeclaration* cls) {
  return ParseAccessor(errorFlag, property, cls, "Get", true);
}

FunctionDeclaration* ParseSetterDeclaration(bool& errorFlag, PropertyDeclaration* property, ClassDeclaration* cls) {
  return ParseAccessor(errorFlag, property, cls, "Set", false);
}

// Only Declare lines are recorded inside a body: locals, constants and statements are the
// grammar's, and a Sub or Function line here is no declaration.
void ParseMethodBody(bool& errorFlag, int closingToken, FunctionDeclaration* method) {
  for (;;) {
    // The body's statements are the grammar's: here only the codes count, so the lexer makes no
    // names or literals for them. The Declare line and the token after End are read in full.
    SetTokenValuesWanted(false);
    int t = GetToken();
    SetTokenValuesWanted(true);
    if (t == kEndOfText) {
      errorFlag = true;
      return;
    }
    if (t == Token::DECLARE) {
      FunctionDeclaration* external = ParseExternalDeclaration(true, nullptr);
      if (method)
        method->AddMethod(external);
      else
        delete external;  // no lock yet; the method was refused
      continue;
    }
    if (t != Token::END) continue;
    int u = GetToken();
    if (u == closingToken) return;
    if (u == Token::SUB || u == Token::FUNCTION || u == Token::CLASS || u == Token::INTERFACE ||
        u == Token::MODULE) {
      errorFlag = true;
      return;
    }
    // End If, End Select, End While...: the body goes on.
  }
}

// ---- inheritance and dispatch slots ----

namespace {

// What the export step will add to a module: the public classes of its nested modules, deepest
// first, a later one of a name taking the name as the export's AddClass would. Beside each class,
// the module that declares it, from which its own parent is then looked up.
struct ExportedClasses {
  StringMap<int> index{4};
  SimpleVector<ClassDeclaration*> classes;
  SimpleVector<ModuleDeclaration*> homes;
};

void CollectExportedClasses(ModuleDeclaration* module, ExportedClasses& into) {
  for (unsigned int i = 0; i < module->CountModules(); ++i) {
    ModuleDeclaration* nested = module->GetModule(i);
    for (unsigned int k = 0; k < nested->CountClasses(); ++k) {
      ClassDeclaration* cls = nested->GetClass(k);
      if (cls->GetScope() != ScopedDeclaration::PublicScope) continue;
      // Refused (the compile has failed), the class is not exported: the lists stay in step.
      if (!into.classes.push_back(cls)) continue;
      if (!into.homes.push_back(nested)) {
        into.classes.pop_back();
        continue;
      }
      if (!into.index.AddEntry(cls->GetName(), static_cast<int>(into.classes.size()) - 1)) continue;
    }
    CollectExportedClasses(nested, into);  // what nested receives from its own nested modules
  }
}

// Views are built on a miss only, once per module for one connect run.
class ExportViews {
 public:
  ExportViews() = default;
  ExportViews(ExportViews const&) = delete;
  ExportViews& operator=(ExportViews const&) = delete;
  ~ExportViews() {
    for (unsigned long i = 0; i < views.size(); ++i) delete views[i];
  }

  ClassDeclaration* Find(ModuleDeclaration* module, string name, ModuleDeclaration*& home) {
    ExportedClasses* view = ViewOf(module);
    int position = 0;
    if (!view || !view->index.GetEntry(name, position)) return nullptr;
    home = view->homes[position];
    return view->classes[position];
  }

 private:
  ExportedClasses* ViewOf(ModuleDeclaration* module) {
    int key = static_cast<int>(reinterpret_cast<intptr_t>(module));
    int position = 0;
    if (known.GetEntry(key, position)) return views[position];
    ExportedClasses* view = NewNoted<ExportedClasses>();
    if (!view) return nullptr;
    CollectExportedClasses(module, *view);
    if (!views.push_back(view)) {
      delete view;
      return nullptr;
    }
    (void)known.AddEntry(key, static_cast<int>(views.size()) - 1);  // refused: made again next time
    return view;
  }

  IntMap<int> known;  // module address -> position in views
  SimpleVector<ExportedClasses*> views;
};

ExportViews* sExportViews;  // the running connect's views; null outside one

// The parent named from the module, as LookupClass finds it. Where it finds nothing, a public class
// that the export will bring into the module or one enclosing it counts too: the grammar's
// Inherits, run after the export, finds that class, so the class must be connected to it. home is
// the module from which the parent's own parent is to be looked up.
ClassDeclaration* FindParentClass(ModuleDeclaration* module, string name, ModuleDeclaration*& home) {
  home = module;
  if (ClassDeclaration* found = module->LookupClass(name)) return found;
  ExportViews local;
  ExportViews& views = sExportViews ? *sExportViews : local;
  for (ModuleDeclaration* m = module; m; m = m->GetParent())
    if (ClassDeclaration* found = views.Find(m, name, home)) return found;
  home = module;
  return nullptr;
}

bool IsPrivate(ScopedDeclaration const* d) { return d->GetScope() == ScopedDeclaration::PrivateScope; }

// Steps after the parent is finished: storage, properties, events, interfaces, methods, constants.
// Each count of the parent is taken before the class grows: the parent may be the class itself.
void InheritMembers(ClassDeclaration* cls, ClassDeclaration* parent) {
  int parentStorage = parent->GetStorageSize();
  int parentSlots = parent->propertySlotCount;
  unsigned int ownProperties = cls->CountProperties();
  for (unsigned int i = 0; i < ownProperties; ++i) {
    PropertyDeclaration* property = cls->GetProperty(i);
    property->storageOffset += parentStorage;
    property->slot += parentSlots;
  }
  cls->SetStorageSize(cls->GetStorageSize() + parentStorage);
  cls->propertySlotCount += parentSlots;

  // A private parent property keeps its storage and slot (counted above) but is not visible here.
  unsigned int parentProperties = parent->CountProperties();
  for (unsigned int i = 0; i < parentProperties; ++i) {
    PropertyDeclaration* property = parent->GetProperty(i);
    if (!IsPrivate(property) && !cls->LookupProperty(property->GetName())) cls->AddProperty(property);
  }

  // Events are not inherited as records; only their slots carry on.
  unsigned int parentEvents = parent->GetEventTableSlotCount();
  for (unsigned int i = 0; i < cls->CountEvents(); ++i) cls->GetEvent(i)->SetDispatchID(static_cast<int>(parentEvents + i));
  cls->SetEventTableSlotCount(cls->CountEvents() + parentEvents);

  SimpleVector<string> interfaces;
  for (unsigned int j = 0; j < parent->CountImplementedInterfaces(); ++j)
    if (!interfaces.push_back(parent->GetImplementedInterface(j))) break;  // refused: compile failed
  for (unsigned long j = 0; j < interfaces.size(); ++j)
    cls->InsertImplementedInterface(static_cast<unsigned int>(j), interfaces[j]);

  InheritMethods(cls, parent);

  // After the class's own, even under a name the class already has.
  unsigned int parentConstants = parent->CountConstants();
  for (unsigned int i = 0; i < parentConstants; ++i) {
    ConstantDeclaration* constant = parent->GetConstant(i);
    if (!IsPrivate(constant)) cls->AddConstant(constant);
  }
}

void ConnectModule(ModuleDeclaration* module) {
  for (unsigned int i = 0; i < module->CountClasses(); ++i) {
    ClassDeclaration* cls = module->GetClass(i);
    string parentName = cls->GetType().GetClass();
    if (parentName.Length() == 0) {
      ComputeBaseClass(cls);
      continue;
    }
    ModuleDeclaration* home = module;
    ClassDeclaration* parent = FindParentClass(module, parentName, home);
    ComputeInheritance(cls, parent, home);
  }
  for (unsigned int i = 0; i < module->CountModules(); ++i) ConnectModule(module->GetModule(i));
}

}  // namespace

void ConnectClassesToParents(ModuleDeclaration* module) {
  ExportViews views;
  ExportViews* outer = sExportViews;
  sExportViews = &views;
  ConnectModule(module);
  sExportViews = outer;
}

void ComputeBaseClass(ClassDeclaration* cls) {
  int vtableSlots = 0;
  int staticIds = 0;
  for (unsigned int i = 0; i < cls->CountMethods(); ++i) {
    FunctionDeclaration* method = cls->GetMethod(i);
    if (method->GetDispatchMethod() == FunctionDeclaration::VtableDispatch)
      method->SetDispatchID(vtableSlots++);
    else if (method->GetDispatchMethod() == FunctionDeclaration::NormalDispatch)
      method->SetDispatchID(staticIds++);
  }
  cls->vtableSlotCount = vtableSlots;
  cls->normalMethodCount = staticIds;
  for (unsigned int i = 0; i < cls->CountEvents(); ++i) cls->GetEvent(i)->SetDispatchID(static_cast<int>(i));
  cls->SetEventTableSlotCount(cls->CountEvents());
}

// Parents are finished first. The chain up to the first class that needs nothing more is walked
// in a loop and then completed from the top down, as the recursion "finish the parent, then the
// class" would do, without a stack frame per generation.
void ComputeInheritance(ClassDeclaration* cls, ClassDeclaration* parent, ModuleDeclaration* module) {
  struct Link {
    ClassDeclaration* cls;
    ClassDeclaration* parent;
  };
  SimpleVector<Link> pending;  // child first
  for (;;) {
    // Setting the parent first ends every cycle: the repeated call for a class stops here.
    if (!parent || cls->GetParent()) break;
    cls->SetParent(parent);
    if (!pending.push_back(Link{cls, parent})) break;  // refused: the compile has failed
    string grandparentName = parent->GetType().GetClass();
    if (grandparentName.Length() == 0) {
      ComputeBaseClass(parent);
      break;
    }
    ModuleDeclaration* home = module;
    ClassDeclaration* grandparent = FindParentClass(module, grandparentName, home);
    cls = parent;
    parent = grandparent;
    module = home;
  }
  for (unsigned long i = pending.size(); i-- > 0;) InheritMembers(pending[i].cls, pending[i].parent);
}

void InheritMethods(ClassDeclaration* cls, ClassDeclaration* parent) {
  SimpleVector<FunctionDeclaration*> newMethods;  // the class's own non-private ones, in order
  IntMap<int> positionOf;                         // method address -> position in newMethods
  SimpleVector<bool> overriding;                  // by position: took a parent's slot
  unsigned int ownMethods = cls->CountMethods();
  for (unsigned int i = 0; i < ownMethods; ++i) {
    FunctionDeclaration* method = cls->GetMethod(i);
    if (IsPrivate(method)) continue;
    // Refused (the compile has failed), the class inherits nothing more.
    if (!newMethods.push_back(method)) return;
    const int position = static_cast<int>(newMethods.size()) - 1;
    if (!overriding.push_back(false)) return;
    if (!positionOf.AddEntry(static_cast<int>(reinterpret_cast<intptr_t>(method)), position)) return;
  }

  unsigned int parentMethods = parent->CountMethods();
  for (unsigned int i = 0; i < parentMethods; ++i) {
    FunctionDeclaration* method = parent->GetMethod(i);
    if (IsPrivate(method)) continue;
    FunctionDeclaration* override =
        LocateOverridingMethod(method, cls->LookupMethodsByBase(method->GetBaseName(), AllMethods));
    if (!override) {
      cls->AddMethod(method);  // inherited with its dispatch and id
      continue;
    }
    method->overridden = true;
    // Only a virtual method hands its slot on; a private override takes it too.
    if (method->GetDispatchMethod() != FunctionDeclaration::VtableDispatch) continue;
    override->SetDispatchMethod(FunctionDeclaration::VtableDispatch);
    override->SetDispatchID(method->GetDispatchID());
    int position = 0;
    if (positionOf.GetEntry(static_cast<int>(reinterpret_cast<intptr_t>(override)), position))
      overriding[position] = true;
  }

  int vtableSlots = parent->vtableSlotCount;
  int staticIds = parent->normalMethodCount;
  for (unsigned long i = 0; i < newMethods.size(); ++i) {
    if (overriding[i]) continue;
    FunctionDeclaration* method = newMethods[i];
    if (method->GetDispatchMethod() == FunctionDeclaration::VtableDispatch)
      method->SetDispatchID(vtableSlots++);
    else if (method->GetDispatchMethod() == FunctionDeclaration::NormalDispatch)
      method->SetDispatchID(staticIds++);
  }
  cls->vtableSlotCount = vtableSlots;
  cls->normalMethodCount = staticIds;
}

FunctionDeclaration* LocateOverridingMethod(FunctionDeclaration* method,
                                            Ref<SimpleVector<FunctionDeclaration*> > candidates) {
  if (!candidates) return nullptr;
  for (unsigned long i = 0; i < candidates->size(); ++i) {
    FunctionDeclaration* candidate = (*candidates)[i];
    if (SignaturesMatchExactly(candidate, method)) return candidate;
  }
  return nullptr;
}

bool SignaturesMatchExactly(FunctionDeclaration* candidate, FunctionDeclaration* method) {
  if (candidate->GetType().Null() != method->GetType().Null()) return false;
  unsigned int count = candidate->CountParameters();
  if (count != method->CountParameters()) return false;
  for (unsigned int i = 1; i < count; ++i) {  // the first is self
    ParameterDeclaration* a = candidate->GetParameter(i);
    ParameterDeclaration* b = method->GetParameter(i);
    if (a->GetType() != b->GetType() || a->modifier != b->modifier) return false;
  }
  if (candidate->GetBaseName() == "Operator_Convert") return candidate->GetType() == method->GetType();
  return true;
}

void ExportPublicModuleDeclarations(ModuleDeclaration* module) {
  for (unsigned int i = 0; i < module->CountModules(); ++i) {
    ModuleDeclaration* nested = module->GetModule(i);
    ExportPublicModuleDeclarations(nested);
    for (unsigned int k = 0; k < nested->CountMethods(); ++k)
      if (nested->GetMethod(k)->GetScope() == ScopedDeclaration::PublicScope) module->AddMethod(nested->GetMethod(k));
    for (unsigned int k = 0; k < nested->CountClasses(); ++k)
      if (nested->GetClass(k)->GetScope() == ScopedDeclaration::PublicScope) module->AddClass(nested->GetClass(k));
    for (unsigned int k = 0; k < nested->CountProperties(); ++k)
      if (nested->GetProperty(k)->GetScope() == ScopedDeclaration::PublicScope)
        module->AddProperty(nested->GetProperty(k));
    for (unsigned int k = 0; k < nested->CountConstants(); ++k)
      if (nested->GetConstant(k)->GetScope() == ScopedDeclaration::PublicScope)
        module->AddConstant(nested->GetConstant(k));
  }
}
