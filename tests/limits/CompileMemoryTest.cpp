// A compile whose heap refuses one request, or two in a row: the heap calls are wrapped
// (-Wl,--wrap) so that the Nth request of a compile fails (and the one after it), and N sweeps
// every request the whole compile (pre-scan, parse and back end) makes for a small program, then
// every request of its link. Each ends without a
// crash, a sanitizer report or a leak. A compile either fails with error 93 at a line of the
// program or, when the refusal cost nothing, gives exactly the module of a compile that had all
// its memory; a link either gives no code or code that points where the unrefused link's does.
#include <gtest/gtest.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "codegen/DebuggerSymbols.h"
#include "codegen/compiler.h"
#include "codegen/minilinker.h"
#include "compiler/model/CompilerDelegate.h"
#include "compiler/model/Intrinsics.h"
#include "tests/support/RefusingHeap.h"

namespace {

class Errors : public CompilerDelegate {
 public:
  bool CompilerError(CompileError error) override {
    codes.push_back(int(error.Type()));
    lines.push_back(int(error.Location().startLine));
    return false;
  }
  std::vector<int> codes;
  std::vector<int> lines;
};

// What a module is made of, without the names of temporaries (they count up across compiles).
std::string Shape(Ref<CodeModule> module) {
  std::string shape;
  for (unsigned long i = 0; i < module->CountFunctions(); ++i) {
    Ref<FunctionBlock> f = module->GetFunction(i);
    shape += f->Name().CString();
    shape += ':';
    shape.append(f->Buffer() ? f->Buffer() : "", f->Length());
    for (unsigned long k = 0; k < f->Imports().size(); ++k)
      shape += std::to_string(int(f->Imports()[k].type)) + "@" + std::to_string(f->Imports()[k].offset) + ";";
    shape += '\n';
  }
  return shape;
}

// What a debugger store holds: each table's symbols and each function's line index.
std::string Symbols(Ref<DebuggerSymbols> store) {
  std::string text;
  StringMap<DebuggerSymbolTable*>* maps[] = {&store->symbolTables, &store->classTables, &store->moduleTables};
  for (StringMap<DebuggerSymbolTable*>* map : maps) {
    StringMapIterator<DebuggerSymbolTable*> it(map);
    DebuggerSymbolTable* table = nullptr;
    while (it.Next(table)) {
      text += std::string(it.Key().CString()) + "<" + table->parentName.CString() + ">:";
      for (unsigned long i = 0; i < table->CountSymbols(); ++i)
        text += std::string(table->GetSymbol(i)->name.CString()) + "@" + std::to_string(table->GetSymbol(i)->storageOffset) + ",";
      text += '\n';
    }
    text += "--\n";
  }
  StringMapIterator<Ref<CodeOffsetToLineIndex> > lines(&store->lineIndexes);
  Ref<CodeOffsetToLineIndex> index;
  while (lines.Next(index)) {
    text += std::string(lines.Key().CString()) + ":";
    for (unsigned long i = 0; i < index->CountEntries(); ++i)
      text += std::to_string(index->GetEntry(i).offset) + "=" + std::to_string(index->GetEntry(i).line) + ",";
    text += '\n';
  }
  return text;
}

struct Outcome {
  Ref<CodeModule> module;
  Ref<DebuggerSymbols> symbols;
  Errors errors;
};

// With failAt 0, counts the compile's requests. With debug, the compile fills a debugger store.
// run requests in a row are refused from failAt on.
void CompileRefusing(const char* text, long failAt, Outcome& out, bool debug = false, long run = 1) {
  Compiler compiler;
  compiler.linkNames = IntrinsicFunctionNames();
  compiler.target = kTargetIA32;
  compiler.SetDelegate(&out.errors);
  if (debug) {
    out.symbols = DebuggerSymbols::New();
    ASSERT_TRUE(out.symbols);
    compiler.debuggerSymbols = out.symbols;
  }
  out.module = RefusingDuring(failAt, run, [&] { return compiler.Compile(text); });
}

// Classes with a property, a constructor and a destructor, inheritance, functions (one with more
// open jumps than a label list first holds), loops, a Select, a GoTo, a Try, strings and arrays:
// most of what the front end and the back end make.
const char kProgram[] =
    "Class Shape\n"
    "  Dim name As String\n"
    "  Sub Constructor(n As String)\n"
    "    name = n\n"
    "  End Sub\n"
    "  Function Area() As Double\n"
    "    Return 0\n"
    "  End Function\n"
    "  Sub Destructor()\n"
    "    name = \"\"\n"
    "  End Sub\n"
    "End Class\n"
    "Class Square\n"
    "  Inherits Shape\n"
    "  Dim side As Double\n"
    "  Function Area() As Double\n"
    "    Return side * side\n"
    "  End Function\n"
    "End Class\n"
    "Function Twice(x As Integer) As Integer\n"
    "  Return x * 2\n"
    "End Function\n"
    "Function Grade(x As Integer) As Integer\n"
    "  If x > 90 Then\n"
    "    Return 0\n"
    "  ElseIf x > 80 Then\n"
    "    Return 1\n"
    "  ElseIf x > 70 Then\n"
    "    Return 2\n"
    "  ElseIf x > 60 Then\n"
    "    Return 3\n"
    "  ElseIf x > 50 Then\n"
    "    Return 4\n"
    "  ElseIf x > 40 Then\n"
    "    Return 5\n"
    "  ElseIf x > 30 Then\n"
    "    Return 6\n"
    "  ElseIf x > 20 Then\n"
    "    Return 7\n"
    "  ElseIf x > 10 Then\n"
    "    Return 8\n"
    "  ElseIf x > 0 Then\n"
    "    Return 9\n"
    "  End If\n"
    "  Return -1\n"
    "End Function\n"
    "Dim s As Square\n"
    "Dim i, total As Integer\n"
    "Dim a(3) As String\n"
    "s = New Square(\"sq\")\n"
    "s.side = 1.5\n"
    "For i = 0 To 3\n"
    "  a(i) = \"x\" + s.name\n"
    "  total = total + Twice(i) + Grade(i)\n"
    "Next\n"
    "Select Case total\n"
    "Case 12\n"
    "  total = 1\n"
    "Case Else\n"
    "  GoTo done\n"
    "End Select\n"
    "Try\n"
    "  total = total \\ (i - 4)\n"
    "Catch\n"
    "  total = -1\n"
    "End Try\n"
    "done:\n"
    "While total < 10\n"
    "  total = total + 1\n"
    "Wend\n";
constexpr int kProgramLines = 71;

// For a debugger store: classes with inheritance, a function's frame and a main program, short, so
// that the sanitizer build sweeps it in seconds.
const char kDebugProgram[] =
    "Class Shape\n"
    "  Dim name As String\n"
    "End Class\n"
    "Class Square\n"
    "  Inherits Shape\n"
    "  Dim side As Double\n"
    "End Class\n"
    "Function Twice(x As Integer) As Integer\n"
    "  Dim y As Integer\n"
    "  y = x * 2\n"
    "  Return y\n"
    "End Function\n"
    "Dim s As Square\n"
    "s = New Square\n"
    "s.side = Twice(3)\n";
constexpr int kDebugProgramLines = 15;

// The whole sweep, with or without a debugger store (its tables and line indexes then count as
// part of what the compile makes).
void SweepCompile(const char* program, int lines, bool debug, long run) {
  Outcome reference;
  CompileRefusing(program, 0, reference, debug);
  ASSERT_TRUE(reference.module) << "the program itself must compile";
  ASSERT_TRUE(reference.errors.codes.empty());
  const std::string expected = Shape(reference.module) + (debug ? Symbols(reference.symbols) : "");
  if (debug) {
    ASSERT_NE(Symbols(reference.symbols).find("Square<Shape>:"), std::string::npos);
  }
  const long requests = gRequestsSeen;
  ASSERT_GT(requests, 300);

  long failed = 0;
  for (long n = 1; n <= requests; ++n) {
    Outcome outcome;
    CompileRefusing(program, n, outcome, debug, run);
    SCOPED_TRACE("request " + std::to_string(n) + " of " + std::to_string(requests) + " refused, " +
                 std::to_string(run) + " in a row");
    if (outcome.module) {
      // Nothing was lost: a refusal the compile got over gives the same code.
      EXPECT_TRUE(outcome.errors.codes.empty());
      // Not EXPECT_EQ: a module's bytes make a report no one can read.
      EXPECT_TRUE(Shape(outcome.module) + (debug ? Symbols(outcome.symbols) : "") == expected)
          << "the code or the symbols differ";
      continue;
    }
    ++failed;
    // One report, error 93, at a line of the program (counted from 0).
    std::string codes;
    for (int code : outcome.errors.codes) codes += " " + std::to_string(code);
    ASSERT_EQ(outcome.errors.codes.size(), 1u) << "errors" << codes;
    EXPECT_EQ(outcome.errors.codes[0], int(kErrCodeBufferFull));
    EXPECT_GE(outcome.errors.lines[0], 0);
    EXPECT_LT(outcome.errors.lines[0], lines);
  }
  // Most requests matter: a sweep that refused nothing would show none failing.
  EXPECT_GT(failed, requests / 2);
}

TEST(CompileMemory, EveryRefusedRequestOfTheCompileEndsItOrCostsNothing) {
  SweepCompile(kProgram, kProgramLines, false, 1);
}

// The request after a refusal is refused too: nothing the compile does after the first may count
// on a second request.
TEST(CompileMemory, EveryTwoRefusedRequestsOfTheCompileEndItOrCostNothing) {
  SweepCompile(kProgram, kProgramLines, false, 2);
}

TEST(CompileMemory, EveryRefusedRequestOfACompileForADebuggerEndsItOrCostsNothing) {
  SweepCompile(kDebugProgram, kDebugProgramLines, true, 1);
  SweepCompile(kDebugProgram, kDebugProgramLines, true, 2);
}

// The only routine the link's table binds (as the unbound row): every call outside the module
// reaches it.
void Unbound() {}

// Where a patched field leads: into the code, the data area, a literal's text or the table's
// routine, as offsets, so that two links of one module compare.
std::string Target(RunReadyCode* code, uintptr_t target) {
  const uintptr_t base = uintptr_t(code->Memory().Address()), data = uintptr_t(code->Data());
  if (target >= base && target < base + code->Code()->Length()) return "c" + std::to_string(target - base);
  if (code->DataSize() > 0 && target >= data && target < data + uintptr_t(code->DataSize()))
    return "d" + std::to_string(target - data);
  for (unsigned long k = 0; k < code->Literals().size(); ++k)
    if (target == uintptr_t(code->Literals()[k].Storage())) return "s" + std::to_string(k);
  if (target == uintptr_t(&Unbound)) return "u";
  return "";
}

// The linked block with every patched field replaced by where it leads (a call's field counts from
// the end of the field, as does a stub's jump; an address is absolute).
std::string Linked(RunReadyCode* code) {
  Ref<FunctionBlock> block = code->Code();
  const uintptr_t base = uintptr_t(code->Memory().Address());
  std::string bytes(block->Buffer(), block->Length()), fields;
  for (unsigned long i = 0; i < block->Imports().size(); ++i) {
    const Import& im = block->Imports()[i];
    uint32_t raw = 0;
    memcpy(&raw, &bytes[im.offset], 4);
    memset(&bytes[im.offset], 0, 4);
    const uintptr_t relative = uintptr_t(uint32_t(base + im.offset + 4 + raw));
    std::string to = im.type == Import::kImportCall ? Target(code, relative) : Target(code, raw);
    if (to.empty() && im.type == Import::kImportFunctionAddress) to = "j" + Target(code, relative);
    fields += std::to_string(int(im.type)) + "@" + std::to_string(im.offset) + ">" + (to.empty() ? "?" : to) + ";";
  }
  return bytes + "\n" + fields;
}

TEST(CompileMemory, EveryRefusedRequestOfTheLinkGivesNoCodeOrTheSameCode) {
  Outcome compiled;
  CompileRefusing(kProgram, 0, compiled);
  ASSERT_TRUE(compiled.module);
  RuntimeFunctionTable table;
  ASSERT_TRUE(table.AddEntry(string(kUnboundRoutineKey), reinterpret_cast<void*>(&Unbound)));

  RunReadyCode* reference = RefusingDuring(0, 1, [&] { return MiniLink(compiled.module, &table); });
  const long requests = gRequestsSeen;
  ASSERT_TRUE(reference);
  const std::string expected = Linked(reference);
  delete reference;
  ASSERT_EQ(expected.find('?', expected.rfind('\n')), std::string::npos) << "a field leads nowhere";
  ASSERT_GT(requests, 10);

  long refused = 0;
  for (long n = 1; n <= 2 * requests; ++n) {
    // The second half refuses two requests in a row.
    const long at = n <= requests ? n : n - requests;
    RunReadyCode* code =
        RefusingDuring(at, n <= requests ? 1 : 2, [&] { return MiniLink(compiled.module, &table); });
    SCOPED_TRACE("link request " + std::to_string(at) + " of " + std::to_string(requests) + " refused");
    if (!code) {
      ++refused;
      continue;
    }
    EXPECT_TRUE(Linked(code) == expected) << "the linked code differs";
    delete code;
  }
  EXPECT_GT(refused, 0);
}

}  // namespace
