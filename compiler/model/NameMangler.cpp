#include "compiler/model/NameMangler.h"

#include "compiler/model/ParserError.h"

// A name the heap cut short (a refused join comes back empty, and what is joined to it after
// stands alone) would link to another: the refusal is reported (error 93) and the name made once
// more. least is the length of its parts: joining never shortens them.
template <class F>
static string Made(long least, F make) {
  string name = make();
  if (name.Length() >= least) return name;
  CompileMemoryRefused();
  return make();
}

static int FindFirst(string const& s, char c) {
  int n = s.Length();
  for (int i = 0; i < n; ++i) {
    if (s[i] == c) return i;
  }
  return -1;
}

static int FindLast(string const& s, char c) {
  for (int i = s.Length() - 1; i >= 0; --i) {
    if (s[i] == c) return i;
  }
  return -1;
}

static string TypeCodeOnce(IRDataType type) {
  string code;
  IRDataType t = type;
  // Each marker at most once, in this order; the dimension count never shows.
  if (t.GetMainType() == ReferenceType) {
    code += "&";
    t = t.AsElement();
  }
  if (t.GetMainType() == ArrayDataType) {
    code += "A";
    t = t.AsElement();
  }
  switch (t.GetMainType()) {
    case BooleanType: code += "b"; break;
    case IntegerType: code += "i"; break;
    case SingleType: code += "f"; break;
    case DoubleType: code += "d"; break;
    case StringType: code += "s"; break;
    case ColorType: code += "c"; break;
    case PointerType: code += "x"; break;
    case ObjectType: {
      string cls = t.GetClass();
      code += "o<";
      if (cls.Length() == 0) {
        code += "Object";
      } else {
        code += cls;
      }
      code += ">";
      break;
    }
    default: break;
  }
  return code;
}

// The length of TypeCode(type): one byte per marker and per type letter, and the class name.
static long TypeCodeLength(IRDataType type) {
  long n = 0;
  IRDataType t = type;
  if (t.GetMainType() == ReferenceType) {
    ++n;
    t = t.AsElement();
  }
  if (t.GetMainType() == ArrayDataType) {
    ++n;
    t = t.AsElement();
  }
  switch (t.GetMainType()) {
    case BooleanType:
    case IntegerType:
    case SingleType:
    case DoubleType:
    case StringType:
    case ColorType:
    case PointerType: return n + 1;
    case ObjectType: {
      long cls = t.GetClass().Length();
      return n + 3 + (cls > 0 ? cls : 6);  // o<Object> without a class name
    }
    default: return n;
  }
}

string TypeCode(IRDataType type) {
  return Made(TypeCodeLength(type), [&] { return TypeCodeOnce(type); });
}

string AddParameterDescriptionToName(string name, IRDataType type) {
  string code = TypeCode(type);
  bool marked = FindFirst(name, '%') >= 0;
  return Made(name.Length() + (marked ? 0 : 2) + code.Length(), [&] {
    string result = name;
    if (!marked) result += "%%";
    result += code;
    return result;
  });
}

static string AddReturnTypeDescriptionOnce(string name, IRDataType const& type);

string AddReturnTypeDescriptionToName(string name, IRDataType const& type) {
  long code = type.GetMainType() != NullType ? TypeCodeLength(type) : 0;
  long least = name.Length() + code + (FindFirst(name, '%') > 0 ? 0 : 2);
  return Made(least, [&] { return AddReturnTypeDescriptionOnce(name, type); });
}

static string AddReturnTypeDescriptionOnce(string name, IRDataType const& type) {
  int p = FindFirst(name, '%');
  string code;
  if (type.GetMainType() != NullType) code = TypeCode(type);
  if (p > 0) {
    string result = left(name, p + 1);
    result += code;
    result += mid(name, p + 1);
    return result;
  }
  // No '%' yet, or one as the very first byte: the result code goes at the end.
  string result = name;
  result += "%";
  result += code;
  result += "%";
  return result;
}

string QualifyName(string qualifier, string name) {
  if (qualifier.Length() == 0) return name;
  return Made(qualifier.Length() + 1 + name.Length(), [&] {
    string result = qualifier;
    result += ".";
    result += name;
    return result;
  });
}

string MakeDestructorBaseName(string className) {
  return Made(1 + className.Length(), [&] {
    string result("~");
    result += className;
    return result;
  });
}

string AddInterfaceToClassName(string className, string interfaceName) {
  return Made(className.Length() + 1 + interfaceName.Length(), [&] {
    string result = className;
    result += ":";
    result += interfaceName;
    return result;
  });
}

string AddDesignatorToName(string name, string designator) {
  return Made(name.Length() + designator.Length(), [&] {
    int p = FindLast(name, '.') + 1;
    string result = left(name, p);
    result += designator;
    result += mid(name, p);
    return result;
  });
}

string AddEventDesignatorToName(string name, string qualifier) {
  string designator = qualifier;
  designator += "#";
  return AddDesignatorToName(name, designator);
}

string AddEventDesignatorToName(string name) { return AddEventDesignatorToName(name, string()); }

string AddAssignsDesignatorToName(string name) { return AddDesignatorToName(name, string("=")); }

string AddExtendsDesignatorToName(string name) { return AddDesignatorToName(name, string("$")); }
