/*
 * Turns three-address code into text that tests can compare. DumpTac walks a block and hands each
 * instruction to DumpLine, which decides from the opcode whether an integer operand is a label, an
 * intrinsic or a plain number, and leaves the rest to DumpOperand. Lines and Normalized work on
 * the finished text alone, so they rely on the line feeds and name prefixes written here.
 */
#include "tests/support/TacDump.h"

#include <ctype.h>

#include "compiler/model/Intrinsics.h"

static std::string Text(string const& s) { return std::string(s.CString(), s.Length()); }

std::string DumpOperand(TacAddr const* operand) {
  if (!operand) return "<null>";
  // nilTacAddr is recognised by its address, so this test and the null test come before any member
  // is read.
  if (operand == nilTacAddr) return "-";
  if (!operand->IsConstant()) {
    switch (operand->GetStorageClass()) {
      case StaticStorage: return "g_" + Text(operand->LinkName());
      case LocalStorage: return "l_" + Text(operand->LinkName());
      case ObjectStorage: return "o_" + Text(operand->LinkName());
      default: return "?_" + Text(operand->LinkName());
    }
  }
  IRValue const& value = operand->GetValue();
  switch (operand->type.GetMainType()) {
    case IntegerType: return std::to_string(value.GetSInt32());
    case StringType: return "\"" + Text(value.text) + "\"";
    case NullType: return "null:" + std::to_string(value.GetSInt32());
    default: return Text(value.toString(operand->type));
  }
}

static bool IsLabelInteger(TacAddr const* operand) {
  return operand && operand != nilTacAddr && operand->IsConstant() &&
         operand->type.GetMainType() == IntegerType;
}

static std::string LabelOperand(TacAddr const* operand) {
  if (!IsLabelInteger(operand)) return DumpOperand(operand);
  return "L" + std::to_string(operand->GetValue().GetSInt32());
}

std::string DumpLine(TacLine const& line) {
  std::string mnemonic = Text(line.toString());
  size_t begin = mnemonic.find_first_not_of(' ');
  size_t end = mnemonic.find_last_not_of(' ');
  // A mnemonic of nothing but spaces has no first character to find and becomes empty. Otherwise "
  // Jump " has begin 2 and end 5, which keeps 4 characters.
  mnemonic = begin == std::string::npos ? "" : mnemonic.substr(begin, end - begin + 1);

  std::string a, b, c;
  switch (line.opcode) {
    case Label: a = LabelOperand(line.a); break;
    case Intrinsic:
      if (IsLabelInteger(line.a)) {
        int n = line.a->GetValue().GetSInt32();
        // The range is checked before the table is indexed; a number outside it is printed as it
        // is.
        a = n >= 0 && n < kIntrinsicCount ? Text(IntrinsicFunctionNames()[n]) : DumpOperand(line.a);
      } else {
        a = DumpOperand(line.a);
      }
      break;
    default: a = DumpOperand(line.a); break;
  }
  b = DumpOperand(line.b);
  // Only these opcodes carry a label in c; elsewhere an integer there stays a plain number.
  switch (line.opcode) {
    case Jump:
    case IfEQI:
    case IfNEI:
    case IfLTI:
    case HandleException: c = LabelOperand(line.c); break;
    default: c = DumpOperand(line.c); break;
  }

  // Only trailing "-" are dropped, so one in the middle still holds its operand's place. A string
  // constant "-" is quoted and so is kept.
  std::string operands[3] = {a, b, c};
  int count = 3;
  while (count > 0 && operands[count - 1] == "-") --count;
  std::string text = mnemonic;
  for (int i = 0; i < count; ++i) text += (i == 0 ? " " : ", ") + operands[i];
  return text;
}

std::string DumpTac(TacBlock const& block) {
  std::string text;
  TacBlockIterator it(&block);
  while (it.Next()) text += DumpLine(*it.Value()) + "\n";
  return text;
}

std::vector<std::string> Lines(const std::string& dump) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < dump.size()) {
    size_t end = dump.find('\n', start);
    // A last line without a line feed is kept, while a final line feed adds no empty line.
    if (end == std::string::npos) end = dump.size();
    lines.push_back(dump.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string Normalized(const std::string& dump) {
  std::string out;
  std::vector<std::string> seen;
  for (size_t i = 0; i < dump.size();) {
    bool hex = i + 10 <= dump.size() && (dump[i] == 'l' || dump[i] == 'g') && dump[i + 1] == '_' &&
               (i == 0 || dump[i - 1] == ' ');
    for (size_t k = 2; hex && k < 10; ++k) {
      // isxdigit accepts lower case as well, hence the second test. The cast keeps bytes above 127
      // from being passed as negative values.
      hex = isxdigit(static_cast<unsigned char>(dump[i + k])) && !islower(static_cast<unsigned char>(dump[i + k]));
    }
    if (hex && (i + 10 == dump.size() || !isalnum(static_cast<unsigned char>(dump[i + 10])))) {
      std::string name = dump.substr(i, 10);
      size_t n = 0;
      while (n < seen.size() && seen[n] != name) ++n;
      // A name's position in seen, plus one, is its number, so a repeated name gets the same T.
      if (n == seen.size()) seen.push_back(name);
      out += "T" + std::to_string(n + 1);
      i += 10;
    } else {
      out += dump[i++];
    }
  }
  return out;
}
