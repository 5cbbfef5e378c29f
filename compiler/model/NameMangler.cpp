#include "compiler/model/NameMangler.h"

#include "compiler/model/ParserError.h"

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

// A refused join cuts a name short, and the short name would link to another; the refusal hook has
// failed the compile by then, so no such name is ever used.
string TypeCode(IRDataType type) {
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


string AddParameterDescriptionToName(string name, IRDataType type) {
  string code = TypeCode(type);
  bool marked = FindFirst(name, '%') >= 0;
  string result = name;
  if (!marked) result += "%%";
  result += code;
  return result;
}

string AddReturnTypeDescriptionToName(string name, IRDataType const& type) {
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
  string result = qualifier;
  result += ".";
  result += name;
  return result;
}

string MakeDestructorBaseName(string className) {
  string result("~");
  result += className;
  return result;
}

string AddInterfaceToClassName(string className, string interfaceName) {
  string result = className;
  result += ":";
  result += interfaceName;
  return result;
}

string AddDesignatorToName(string name, string designator) {
  int p = FindLast(name, '.') + 1;
  string result = left(name, p);
  result += designator;
  result += mid(name, p);
  return result;
}

string AddEventDesignatorToName(string name, string qualifier) {
  string designator = qualifier;
  designator += "#";
  return AddDesignatorToName(name, designator);
}

string AddEventDesignatorToName(string name) { return AddEventDesignatorToName(name, string()); }

string AddAssignsDesignatorToName(string name) { return AddDesignatorToName(name, string("=")); }

string AddExtendsDesignatorToName(string name) { return AddDesignatorToName(name, string("$")); }
