// The debug-symbol export: real program texts compiled with a store attached, and hand-built
// declarations for what the front end cannot produce (computed properties, nested modules, a
// parent that never resolves). Names, types, offsets and link names are written out from the
// program texts and the link-name and layout rules, never read from the compiler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codegen/DebugSymbolExport.h"
#include "codegen/DebuggerSymbols.h"
#include "compiler/model/SrcContext.h"
#include "tests/driver/DriverFixture.h"

namespace {

struct Sym {
  const char* name;
  SimpleDataType type;
  int storageClass;
  int offset;
  const char* link;
  bool computed;
  const char* getter;
  int selector;
};

Sym Field(const char* name, SimpleDataType type, int storageClass, int offset, const char* link) {
  return Sym{name, type, storageClass, offset, link, false, "", 0};
}

std::string Text(const string& s) { return s.CString(); }

void ExpectSymbols(DebuggerSymbolTable* table, const std::vector<Sym>& expected) {
  ASSERT_NE(nullptr, table);
  ASSERT_EQ(expected.size(), table->CountSymbols()) << Text(table->name);
  for (unsigned long i = 0; i < expected.size(); i++) {
    SCOPED_TRACE(expected[i].name);
    DebuggerSymbol* s = table->GetSymbol(i);
    EXPECT_EQ(expected[i].name, Text(s->name));
    EXPECT_EQ(expected[i].type, s->type.GetMainType());
    EXPECT_EQ(expected[i].storageClass, s->storageClass);
    EXPECT_EQ(expected[i].offset, s->storageOffset);
    EXPECT_EQ(expected[i].link, Text(s->linkName));
    EXPECT_EQ(expected[i].computed, s->computed);
    EXPECT_EQ(expected[i].getter, Text(s->getterLinkName));
    EXPECT_EQ(expected[i].selector, s->selector);
  }
}

DebuggerSymbolTable* Table(StringMap<DebuggerSymbolTable*>& map, const char* name) {
  DebuggerSymbolTable* t = nullptr;
  map.GetEntry(string(name), t);
  return t;
}

std::vector<std::string> Keys(StringMap<DebuggerSymbolTable*>& map) {
  std::vector<std::string> keys;
  for (StringMapEntry<DebuggerSymbolTable*>* e = map.First(); e; e = e->nextInOrder)
    keys.push_back(Text(e->key));
  return keys;
}

// The prologue in front of every body is at least push ebp, mov ebp,esp, sub esp,imm32 and the
// saved-ESP store with its 32-bit displacement.
constexpr unsigned kMinPrologue = 1 + 2 + 6 + 6;

// The function's line index: lines taken from the given source lines (counted from 0), every
// wanted line present and in order, offsets non-decreasing from 0 and inside the body.
void ExpectLineIndex(Ref<DebuggerSymbols> store, Ref<CodeModule> module, const char* function,
                     int firstLine, int lastLine, const std::vector<int>& wanted) {
  SCOPED_TRACE(function);
  Ref<CodeOffsetToLineIndex> index;
  ASSERT_TRUE(store->lineIndexes.GetEntry(string(function), index));
  ASSERT_TRUE(bool(index));
  ASSERT_GT(index->CountEntries(), 0u);
  unsigned length = 0;
  for (unsigned long i = 0; i < module->CountFunctions(); i++) {
    if (Text(module->GetFunction(i)->Name()) == function) length = module->GetFunction(i)->Length();
  }
  ASSERT_GT(length, kMinPrologue);
  EXPECT_EQ(0, index->GetEntry(0).offset);
  std::vector<int> lines;
  int previous = 0;
  for (unsigned long i = 0; i < index->CountEntries(); i++) {
    const CodeOffsetToLineIndex::cotlis& e = index->GetEntry(i);
    EXPECT_LE(previous, e.offset);
    EXPECT_LE(unsigned(e.offset), length - kMinPrologue);
    EXPECT_GE(e.line, firstLine);
    EXPECT_LE(e.line, lastLine);
    previous = e.offset;
    lines.push_back(e.line);
  }
  size_t at = 0;
  for (int line : wanted) {
    while (at < lines.size() && lines[at] != line) at++;
    EXPECT_LT(at, lines.size()) << "line " << line << " missing or out of order";
  }
}

class ExportTest : public DriverTest {
 protected:
  Ref<CodeModule> CompileWithStore(const char* text) {
    store = DebuggerSymbols::New();
    compiler.debuggerSymbols = store;
    return CompileText(text);
  }
  Ref<DebuggerSymbols> store;
};

// Lines counted from 0, as the compiler counts them.
const char kParentFirst[] =
    "Dim g As Integer\n"                         // 0
    "Function Twice(x As Integer) As Integer\n"  // 1
    "  Dim y As Double\n"                        // 2
    "  y = 2\n"                                  // 3
    "  Return x * 2\n"                           // 4
    "End Function\n"                             // 5
    "Class A\n"                                  // 6
    "  Dim a1 As Integer\n"                      // 7
    "  Dim a2 As Double\n"                       // 8
    "End Class\n"                                // 9
    "Class B\n"                                  // 10
    "  Inherits A\n"                             // 11
    "  Dim b1 As String\n"                       // 12
    "End Class\n"                                // 13
    "Module M\n"                                 // 14
    "  Dim m1 As Integer\n"                      // 15
    "  Dim m2 As String\n"                       // 16
    "End Module\n"                               // 17
    "g = Twice(21)\n"                            // 18
    "Record g\n";                                // 19

const char kParentLast[] =
    "Class B\n"                          // 0
    "  Inherits A\n"                     // 1
    "  Dim b1 As Integer\n"              // 2
    "End Class\n"                        // 3
    "Class A\n"                          // 4
    "  Dim a1 As Integer\n"              // 5
    "End Class\n"                        // 6
    "Module Outer\n"                     // 7
    "  Dim o1 As Integer\n"              // 8
    "  Class C\n"                        // 9
    "    Dim c1 As Integer\n"            // 10
    "  End Class\n"                      // 11
    "End Module\n"                       // 12
    "Sub Show(n As Integer)\n"           // 13
    "  Dim t As String\n"                // 14
    "  Record n\n"                       // 15
    "End Sub\n"                          // 16
    "Show 1\n";                          // 17

// Only frame tables are stored: none of another storage class, and the global g in none.
void ExpectOnlyFrameTables(Ref<DebuggerSymbols> store) {
  for (StringMapEntry<DebuggerSymbolTable*>* e = store->symbolTables.First(); e; e = e->nextInOrder) {
    EXPECT_EQ(1, e->value->storageClass) << Text(e->key);
    DebuggerSymbol* g = nullptr;
    EXPECT_FALSE(e->value->GetEntry(string("g"), g)) << Text(e->key);
  }
}

TEST_F(ExportTest, AParentBeforeItsChild) {
  Ref<CodeModule> module = CompileWithStore(kParentFirst);
  ASSERT_TRUE(bool(module)) << (recorder.errors.empty() ? "" : recorder.errors[0]);

  // Parameters, then locals, each where the previous ended; a frame local's link name is its name.
  DebuggerSymbolTable* twice = Table(store->symbolTables, "Twice%i%i");
  ASSERT_NE(nullptr, twice);
  EXPECT_EQ("Twice%i%i", Text(twice->name));
  EXPECT_EQ(1, twice->storageClass);
  ExpectSymbols(twice, {Field("x", IntegerType, 1, 0, "x"), Field("y", DoubleType, 1, 4, "y")});
  ExpectOnlyFrameTables(store);

  DebuggerSymbolTable* a = Table(store->classTables, "A");
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(2, a->storageClass);
  EXPECT_EQ("", Text(a->parentName));
  ExpectSymbols(a, {Field("a1", IntegerType, 2, 0, "A.a1"), Field("a2", DoubleType, 2, 4, "A.a2")});

  // B's own field lies behind A's 12 bytes. The class's property list already carries A's
  // visible properties; the inheritance step appends A's table behind them again.
  DebuggerSymbolTable* b = Table(store->classTables, "B");
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(2, b->storageClass);
  EXPECT_EQ("A", Text(b->parentName));
  ExpectSymbols(b, {Field("b1", StringType, 2, 12, "B.b1"), Field("a1", IntegerType, 2, 0, "A.a1"),
                    Field("a2", DoubleType, 2, 4, "A.a2"), Field("a1", IntegerType, 2, 0, "A.a1"),
                    Field("a2", DoubleType, 2, 4, "A.a2")});

  EXPECT_EQ((std::vector<std::string>{"M"}), Keys(store->moduleTables));
  DebuggerSymbolTable* m = Table(store->moduleTables, "M");
  ASSERT_NE(nullptr, m);
  EXPECT_EQ(0, m->storageClass);
  ExpectSymbols(m, {Field("m1", IntegerType, 0, 0, "M.m1"), Field("m2", StringType, 0, 0, "M.m2")});

  ExpectLineIndex(store, module, "Twice%i%i", 1, 5, {3, 4});
  // The main program's index also holds the entry and Stop lines, which lie outside the text.
  ExpectLineIndex(store, module, "% main", 0, 20, {18, 19});
  // Every function of the module has its index, filed under its name.
  for (unsigned long i = 0; i < module->CountFunctions(); i++)
    EXPECT_TRUE(store->lineIndexes.HasEntry(module->GetFunction(i)->Name()));
}

TEST_F(ExportTest, AChildBeforeItsParentAndAClassInAModule) {
  Ref<CodeModule> module = CompileWithStore(kParentLast);
  ASSERT_TRUE(bool(module)) << (recorder.errors.empty() ? "" : recorder.errors[0]);

  ExpectSymbols(Table(store->symbolTables, "Show%%i"),
                {Field("n", IntegerType, 1, 0, "n"), Field("t", StringType, 1, 4, "t")});
  ExpectOnlyFrameTables(store);

  DebuggerSymbolTable* b = Table(store->classTables, "B");
  ASSERT_NE(nullptr, b);
  EXPECT_EQ("A", Text(b->parentName));
  ExpectSymbols(b, {Field("b1", IntegerType, 2, 4, "B.b1"), Field("a1", IntegerType, 2, 0, "A.a1"),
                    Field("a1", IntegerType, 2, 0, "A.a1")});
  ExpectSymbols(Table(store->classTables, "A"), {Field("a1", IntegerType, 2, 0, "A.a1")});
  // Classes of modules are listed too, by their plain names.
  ExpectSymbols(Table(store->classTables, "C"), {Field("c1", IntegerType, 2, 0, "Outer.C.c1")});
  EXPECT_EQ((std::vector<std::string>{"B", "A", "C"}), Keys(store->classTables));

  EXPECT_EQ((std::vector<std::string>{"Outer"}), Keys(store->moduleTables));
  ExpectSymbols(Table(store->moduleTables, "Outer"), {Field("o1", IntegerType, 0, 0, "Outer.o1")});

  ExpectLineIndex(store, module, "Show%%i", 13, 16, {15});
  ExpectLineIndex(store, module, "% main", 0, 18, {17});
}

TEST_F(ExportTest, AFailedCompileExportsNothing) {
  Ref<CodeModule> module = CompileWithStore(
      "Class A\n"
      "  Dim a1 As Integer\n"
      "End Class\n"
      "Sub Show(n As Integer)\n"
      "  Record Nowhere\n"
      "End Sub\n");
  EXPECT_FALSE(bool(module));
  EXPECT_FALSE(recorder.errors.empty());
  EXPECT_EQ(0u, store->symbolTables.EntryCount());
  EXPECT_EQ(0u, store->classTables.EntryCount());
  EXPECT_EQ(0u, store->moduleTables.EntryCount());
  EXPECT_EQ(0u, store->lineIndexes.EntryCount());
}

TEST_F(ExportTest, WithoutAStoreNoFunctionHasALineIndex) {
  // The same text twice: the store of the first compile is not reached by the second.
  Ref<CodeModule> first = CompileWithStore(kParentLast);
  ASSERT_TRUE(bool(first));
  unsigned before = store->lineIndexes.EntryCount();
  compiler.debuggerSymbols = Ref<DebuggerSymbols>();
  Ref<CodeModule> second = CompileText(kParentLast);
  ASSERT_TRUE(bool(second));
  EXPECT_EQ(before, store->lineIndexes.EntryCount());
  EXPECT_EQ(first->CountFunctions(), second->CountFunctions());
}

// ---- hand-built declarations

PropertyDeclaration* Stored(const char* name, SimpleDataType type, int offset, const char* link) {
  PropertyDeclaration* p = PropertyDeclaration::New();
  p->SetName(string(name));
  p->SetType(IRDataType(type));
  p->storageOffset = offset;
  p->linkName = string(link);
  return p;
}

ClassDeclaration* NewClass(const char* name, ClassDeclaration* parent) {
  ClassDeclaration* c = ClassDeclaration::New();
  c->SetName(string(name));
  c->SetParent(parent);
  return c;
}

TEST(ExportDeclarations, ParentsResolveInEitherOrderAndAMissingParentEndsTheWalk) {
  for (bool parentsFirst : {true, false}) {
    SCOPED_TRACE(parentsFirst ? "A, B, C" : "C, B, A");
    SrcContext context;
    ModuleDeclaration* root = ModuleDeclaration::New();
    context.topLevelModule = root;

    ClassDeclaration* a = NewClass("A", nullptr);
    a->AddProperty(Stored("a", IntegerType, 0, "A.a"));
    PropertyDeclaration* size = PropertyDeclaration::New();
    size->SetName(string("Size"));
    size->SetType(IRDataType(DoubleType));
    size->computed = true;
    size->getterName = string("A.Size.Get%d%o<A>i");
    size->storageOffset = 3;  // the property's number, passed to its getter
    size->linkName = string("A.Size");
    a->AddProperty(size);
    ClassDeclaration* b = NewClass("B", a);
    b->AddProperty(Stored("b", StringType, 12, "B.b"));
    ClassDeclaration* c = NewClass("C", b);
    c->AddProperty(Stored("c", IntegerType, 16, "C.c"));
    ClassDeclaration* gone = NewClass("Gone", nullptr);  // in no module: never resolved
    ClassDeclaration* orphan = NewClass("Orphan", gone);
    orphan->AddProperty(Stored("o", IntegerType, 4, "Orphan.o"));
    ClassDeclaration* face = NewClass("Face", nullptr);
    face->SetInterfaceFlag(true);

    root->AddClass(orphan);
    root->AddClass(face);
    if (parentsFirst) {
      root->AddClass(a);
      root->AddClass(b);
      root->AddClass(c);
    } else {
      root->AddClass(c);
      root->AddClass(b);
      root->AddClass(a);
    }

    ModuleDeclaration* n = ModuleDeclaration::New();
    n->SetName(string("N"));
    n->AddProperty(Stored("count", IntegerType, 8, "N.count"));
    n->AddClass(NewClass("D", nullptr));
    ModuleDeclaration* deep = ModuleDeclaration::New();
    deep->SetName(string("Deep"));
    deep->AddClass(NewClass("E", nullptr));
    n->AddModule(deep);
    root->AddModule(n);

    // A frame table with a temporary, a static table: only the frame's visible symbol is kept.
    Ref<SymbolTable> frame;
    frame.BindNewObject(new SymbolTable);
    frame->SetStorageClass(LocalStorage);
    frame->SetScopeName(string("F%%"));
    frame->Store(string("v"), IRDataType(IntegerType));
    SymbolID temp = frame->Store(string("t1"), IRDataType(IntegerType));
    temp.SetUserVisible(false);
    frame->Store(string("w"), IRDataType(DoubleType));
    context.symbolTables->AddTable(frame);
    Ref<SymbolTable> statics;
    statics.BindNewObject(new SymbolTable);
    statics->SetStorageClass(StaticStorage);
    statics->SetScopeName(string("N"));
    statics->Store(string("s"), IRDataType(IntegerType));
    context.symbolTables->AddTable(statics);

    Ref<DebuggerSymbols> store = DebuggerSymbols::New();
    CopyCompilerDataToDebugSymbols(&context, store);  // returns: the orphan no longer hangs it

    EXPECT_EQ((std::vector<std::string>{"F%%"}), Keys(store->symbolTables));
    ExpectSymbols(Table(store->symbolTables, "F%%"),
                  {Field("v", IntegerType, 1, 0, "v"), Field("w", DoubleType, 1, 8, "w")});

    Sym aField = Field("a", IntegerType, 2, 0, "A.a");
    Sym sizeProperty = {"Size", DoubleType, 0, 0, "A.Size", true, "A.Size.Get%d%o<A>i", 3};
    // A clone of a computed property keeps what it is read through, not the link name of storage.
    Sym sizeClone = {"Size", DoubleType, 0, 0, "", true, "A.Size.Get%d%o<A>i", 3};
    Sym bField = Field("b", StringType, 2, 12, "B.b");
    ExpectSymbols(Table(store->classTables, "A"), {aField, sizeProperty});
    ExpectSymbols(Table(store->classTables, "B"), {bField, aField, sizeClone});
    // C waits for B's table to be complete, whichever comes first in the list.
    ExpectSymbols(Table(store->classTables, "C"),
                  {Field("c", IntegerType, 2, 16, "C.c"), bField, aField, sizeClone});
    EXPECT_EQ("B", Text(Table(store->classTables, "C")->parentName));
    EXPECT_EQ("A", Text(Table(store->classTables, "B")->parentName));

    DebuggerSymbolTable* lost = Table(store->classTables, "Orphan");
    ExpectSymbols(lost, {Field("o", IntegerType, 2, 4, "Orphan.o")});
    EXPECT_EQ("", Text(lost->parentName));
    // Interfaces have a table of their own; nested modules' classes are listed depth first.
    EXPECT_NE(nullptr, Table(store->classTables, "Face"));
    EXPECT_NE(nullptr, Table(store->classTables, "D"));
    EXPECT_NE(nullptr, Table(store->classTables, "E"));
    EXPECT_EQ(nullptr, Table(store->classTables, "Gone"));

    // Only modules directly in the root; a static's offset is left 0.
    EXPECT_EQ((std::vector<std::string>{"N"}), Keys(store->moduleTables));
    ExpectSymbols(Table(store->moduleTables, "N"), {Field("count", IntegerType, 0, 0, "N.count")});

    delete gone;
  }
}

TEST(ExportDeclarations, TheFlatClassListIsDepthFirst) {
  ModuleDeclaration* root = ModuleDeclaration::New();
  ModuleDeclaration* first = ModuleDeclaration::New();
  ModuleDeclaration* inner = ModuleDeclaration::New();
  ModuleDeclaration* second = ModuleDeclaration::New();
  root->AddClass(NewClass("R1", nullptr));
  first->AddClass(NewClass("F1", nullptr));
  inner->AddClass(NewClass("I1", nullptr));
  first->AddModule(inner);
  first->AddClass(NewClass("F2", nullptr));
  second->AddClass(NewClass("S1", nullptr));
  root->AddModule(first);
  root->AddModule(second);
  root->AddClass(NewClass("R2", nullptr));
  SimpleVector<ClassDeclaration*> list;
  BuildFlatClassList(root, &list);
  std::vector<std::string> names;
  for (unsigned long i = 0; i < list.size(); i++) names.push_back(Text(list[i]->GetName()));
  EXPECT_EQ((std::vector<std::string>{"R1", "R2", "F1", "F2", "I1", "S1"}), names);
  delete root;
}

}  // namespace
