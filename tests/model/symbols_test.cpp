#include <gtest/gtest.h>

#include <string>

#include "compiler/model/SymbolUtilities.h"
#include "tests/model/model_fixture.h"

namespace {

Ref<SymbolTable> NewTable(StorageClass sc, const char* scope, Ref<SymbolTable> parent = Ref<SymbolTable>()) {
  Ref<SymbolTable> t;
  t.BindNewObject(new SymbolTable);
  t->SetStorageClass(sc);
  t->SetScopeName(string(scope));
  t->SetParent(parent);
  return t;
}

// Symbol operands need nilTacAddr for null ids: the shared operands come with a context.
using SymbolTableTest = ContextTest;

TEST_F(SymbolTableTest, OffsetsAreUnaligned) {
  Ref<SymbolTable> t = NewTable(LocalStorage, "");
  struct {
    const char* name;
    SimpleDataType type;
    uint32_t offset;
    long total;
  } cases[] = {
      {"a", IntegerType, 0, 4},
      {"b", DoubleType, 4, 12},
      {"c", IntegerType, 12, 16},
  };
  for (auto& c : cases) {
    SymbolID id = t->Store(string(c.name), IRDataType(c.type));
    EXPECT_EQ(id.StorageOffset(), c.offset) << c.name;
    EXPECT_EQ(t->GetTotalStorage(), c.total) << c.name;
    EXPECT_EQ(id.GetStorageClass(), LocalStorage);
    EXPECT_TRUE(id.InitializationAllowed());
    EXPECT_TRUE(id.FinalizationAllowed());
    EXPECT_TRUE(id.UserVisible());
  }
  // An explicit offset before the end leaves the total alone.
  SymbolID early = t->Store(string("d"), IRDataType(IntegerType), 0, false);
  EXPECT_EQ(early.StorageOffset(), 0u);
  EXPECT_FALSE(early.FinalizationAllowed());
  EXPECT_EQ(t->GetTotalStorage(), 16);
}

TEST_F(SymbolTableTest, IndexGrowsPastHalfFull) {
  Ref<SymbolTable> t = NewTable(LocalStorage, "");
  EXPECT_EQ(t->IndexSize(), 17);
  struct {
    int stores;
    int slots;
  } growth[] = {{8, 17}, {9, 34}, {17, 34}, {18, 68}, {34, 68}, {35, 136}};
  int stored = 0;
  for (auto& g : growth) {
    while (stored < g.stores) t->Store(string(("v" + std::to_string(stored++)).c_str()), IRDataType(IntegerType));
    EXPECT_EQ(t->IndexSize(), g.slots) << "after " << g.stores << " stores";
  }
  for (int i = 0; i < stored; ++i) {
    SymbolID id;
    std::string name = "V" + std::to_string(i);  // case ignored
    ASSERT_TRUE(t->Lookup(string(name.c_str()), nullptr, &id)) << name;
    EXPECT_EQ(Std(id.Name()), "v" + std::to_string(i));
  }
}

TEST_F(SymbolTableTest, LookupIgnoresCaseAndFindsTheFirstStored) {
  Ref<SymbolTable> t = NewTable(LocalStorage, "");
  SymbolID first = t->Store(string("count"), IRDataType(IntegerType));
  SymbolID second = t->Store(string("Count"), IRDataType(DoubleType));
  for (int i = 0; i < 20; ++i) t->Store(string(("pad" + std::to_string(i)).c_str()), IRDataType(IntegerType));
  for (const char* name : {"count", "COUNT", "Count"}) {
    SymbolID id;
    ASSERT_TRUE(t->Lookup(string(name), nullptr, &id));
    EXPECT_EQ(id, first);  // also after the rebuilds
  }
  EXPECT_NE(first, second);
  EXPECT_TRUE(t->Contains(second));
  EXPECT_FALSE(t->Contains(SymbolID()));
}

TEST_F(SymbolTableTest, LettersTheEqualityFoldsAreFoundInEverySlotLayout) {
  // 0x8E and 0x83 are one letter to the string equality (e acute, lower and upper); the hash
  // must fold them alike or the probe starts in another slot.
  Ref<SymbolTable> t = NewTable(LocalStorage, "");
  for (int i = 0; i < 12; ++i) {
    std::string lower = "caf\x8E" + std::to_string(i);
    std::string upper = "CAF\x83" + std::to_string(i);
    t->Store(string(lower.c_str()), IRDataType(IntegerType));
    SymbolID id;
    EXPECT_TRUE(t->Lookup(string(upper.c_str()), nullptr, &id)) << i;
  }
}

TEST_F(SymbolTableTest, LookupClimbsAndReportsTheTable) {
  Ref<SymbolTable> global = NewTable(StaticStorage, "");
  Ref<SymbolTable> module = NewTable(StaticStorage, "M", global);
  Ref<SymbolTable> method = NewTable(LocalStorage, "", module);
  SymbolID g = global->Store(string("g"), IRDataType(IntegerType));
  method->Store(string("local"), IRDataType(IntegerType));

  Ref<SymbolTable> where = method;
  SymbolID id;
  ASSERT_TRUE(method->Lookup(string("G"), &where, &id));
  EXPECT_EQ(id, g);
  EXPECT_TRUE(where == global);

  where = method;
  ASSERT_TRUE(method->Lookup(string("local"), &where, nullptr));
  EXPECT_TRUE(where == method);  // a hit in the first table keeps the caller's value

  where = method;
  EXPECT_FALSE(method->Lookup(string("nowhere"), &where, &id));
  EXPECT_TRUE(where == global);  // the outermost table reached

  Ref<SymbolTable> lone = NewTable(StaticStorage, "");
  where = Ref<SymbolTable>();
  EXPECT_FALSE(lone->Lookup(string("x"), &where, nullptr));
  EXPECT_FALSE(where);
}

TEST_F(SymbolTableTest, LinkNamesAndToString) {
  Ref<SymbolTable> global = NewTable(StaticStorage, "");
  Ref<SymbolTable> module = NewTable(StaticStorage, "M", global);
  Ref<SymbolTable> inner = NewTable(ObjectStorage, "C", module);
  Ref<SymbolTable> method = NewTable(LocalStorage, "M.C.F", inner);
  struct {
    SymbolID id;
    const char* linkName;
    const char* text;
  } cases[] = {
      {global->Store(string("x"), IRDataType(IntegerType)), "x", "g_x"},
      {module->Store(string("x"), IRDataType(IntegerType)), "M.x", "g_M.x"},
      {inner->Store(string("f"), IRDataType(IntegerType)), "M.C.f", "o_M.C.f"},
      {method->Store(string("x"), IRDataType(IntegerType)), "x", "l_x"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(Std(c.id.LinkName()), c.linkName);
    EXPECT_EQ(Std(c.id.toString()), c.text);
    EXPECT_EQ(Std(c.id.GetAddr()->LinkName()), c.linkName);
  }
  SymbolID none;
  EXPECT_EQ(Std(none.toString()), "");
  EXPECT_EQ(none.GetAddr(), nilTacAddr);
  EXPECT_FALSE(none.UserVisible());
  none.SetUserVisible(true);
  none.ProhibitInitialization();
  EXPECT_TRUE(none.IsNull());
}

TEST_F(SymbolTableTest, EmptyTableAsksItsParentWithoutProbing) {
  Ref<SymbolTable> global = NewTable(StaticStorage, "");
  EXPECT_FALSE(global->Lookup(string("x"), nullptr, nullptr));
  SymbolID g = global->Store(string("x"), IRDataType(IntegerType));
  Ref<SymbolTable> child = NewTable(LocalStorage, "", global);
  SymbolID id;
  ASSERT_TRUE(child->Lookup(string("x"), nullptr, &id));
  EXPECT_EQ(id, g);
}

TEST_F(SymbolTableTest, ClosedTableKeepsItsSymbols) {
  Ref<SymbolTable> global = NewTable(StaticStorage, "");
  SymbolID g = global->Store(string("x"), IRDataType(IntegerType));
  Ref<SymbolTable> t = NewTable(LocalStorage, "", global);
  SymbolID a = t->Store(string("a"), IRDataType(DoubleType));
  SymbolID b = t->Store(string("b"), IRDataType(StringType));
  t->Hibernate();
  t->Hibernate();
  EXPECT_EQ(t->IndexSize(), 0);
  EXPECT_EQ(t->GetTotalStorage(), 12);

  SymbolTableIterator it(t);
  ASSERT_TRUE(it.Next());
  EXPECT_EQ(it.Value(), a);
  ASSERT_TRUE(it.Next());
  EXPECT_EQ(it.Value(), b);
  EXPECT_FALSE(it.Next());

  // Never done by the system, but it must not divide by the zero index size: a lookup goes on to
  // the parent and a store only appends.
  SymbolID id;
  EXPECT_TRUE(t->Lookup(string("x"), nullptr, &id));
  EXPECT_EQ(id, g);
  SymbolID c = t->Store(string("c"), IRDataType(IntegerType));
  EXPECT_TRUE(t->Contains(c));
  EXPECT_EQ(t->CountEntries(), 3u);
}

TEST_F(SymbolTableTest, IteratorOverEmptyTableAndIteratorKeepsTableAlive) {
  Ref<SymbolTable> t = NewTable(LocalStorage, "");
  SymbolTableIterator empty(t);
  EXPECT_FALSE(empty.Next());

  SymbolID x = t->Store(string("x"), IRDataType(IntegerType));
  SymbolTableIterator it(t);
  t = Ref<SymbolTable>();
  ASSERT_TRUE(it.Next());
  EXPECT_EQ(it.Value(), x);
  EXPECT_EQ(Std(it.Value().Name()), "x");
}

TEST_F(SymbolTableTest, ListNumbersTables) {
  SymbolTableList list;
  Ref<SymbolTable> a = NewTable(StaticStorage, "");
  Ref<SymbolTable> b = NewTable(LocalStorage, "", a);
  EXPECT_EQ(list.AddTable(a), 0u);
  EXPECT_EQ(list.AddTable(b), 1u);
  EXPECT_EQ(list.GetTableCount(), 2u);
  EXPECT_TRUE(list.GetGlobalTable() == a);
  EXPECT_TRUE(list.GetTable(1) == b);
  EXPECT_FALSE(list.GetTable(2));  // past the count: a null handle
}

TEST_F(SymbolTableTest, DebugPrintFormat) {
  Ref<SymbolTable> global = NewTable(StaticStorage, "");
  global->Store(string("g"), IRDataType(DoubleType));
  Ref<SymbolTable> t = NewTable(LocalStorage, "", global);
  t->Store(string("x"), IRDataType(IntegerType));
  testing::internal::CaptureStdout();
  t->DebugPrint();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "[4 bytes total]\n"
            "    0. SYMBOL: x (type 5, offset 0)\n"
            "\nInherited symbols:[8 bytes total]\n"
            "    0. SYMBOL: g (type 9, offset 0)\n");
}

}  // namespace
