// The debugger symbol store on its own: ownership, the lazy name index, Inherit and Clone.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "codegen/DebuggerSymbols.h"

namespace {

// Builds a stored integer symbol whose link name equals its name, as for a frame local. The caller
// owns it until AddEntry hands it to a table, which then deletes it.
DebuggerSymbol* Stored(const char* name, int offset) {
  DebuggerSymbol* s = DebuggerSymbol::New();
  s->name = string(name);
  s->type = IRDataType(IntegerType);
  s->storageClass = 1;
  s->storageOffset = offset;
  s->linkName = string(name);
  return s;
}

// Reads the symbol list by position and not through the name index, so symbols added after the
// index was built would show up here too.
std::vector<std::string> Names(DebuggerSymbolTable* t) {
  std::vector<std::string> names;
  for (unsigned long i = 0; i < t->CountSymbols(); i++) names.push_back(t->GetSymbol(i)->name.CString());
  return names;
}

// Gives std::string values, so that the EXPECT macros compare the characters and not the addresses
// of two C strings.
std::string Text(const string& s) { return s.CString(); }

// One independent check. run takes no arguments because each case builds and releases its own
// objects, and a failed ASSERT inside it leaves only that case, so the loop goes on to the next.
struct Case {
  const char* what;
  std::function<void()> run;
};

const Case kCases[] = {
    {"GetEntry on a table with no symbols answers false and leaves out as it was",
     [] {
       DebuggerSymbolTable* t = DebuggerSymbolTable::New();
       // A local symbol that belongs to no table; its address serves as a value that a failed
       // lookup must not overwrite.
       DebuggerSymbol marker;
       DebuggerSymbol* out = &marker;
       EXPECT_FALSE(t->GetEntry(string("x"), out));
       EXPECT_EQ(&marker, out);
       // Even an empty table yields an iterator, which is at its end on the first Next. The caller
       // owns the iterator and has to delete it.
       StringMapIterator<DebuggerSymbol*>* it = t->NewIterator();
       ASSERT_NE(nullptr, it);
       EXPECT_FALSE(it->Next());
       delete it;
       delete t;
     }},
    {"a new symbol and a new table hold the defaults",
     [] {
       DebuggerSymbol* s = DebuggerSymbol::New();
       EXPECT_EQ(0, int(s->type.GetMainType()));
       EXPECT_EQ("", Text(s->name));
       EXPECT_FALSE(s->computed);
       EXPECT_EQ("", Text(s->getterLinkName));
       EXPECT_EQ(0, s->selector);
       EXPECT_EQ(0, s->storageClass);
       EXPECT_EQ(0, s->storageOffset);
       EXPECT_EQ("", Text(s->linkName));
       delete s;
       DebuggerSymbolTable* t = DebuggerSymbolTable::New();
       // The index is made by the first lookup, not by New, so it is still null here.
       EXPECT_EQ(nullptr, t->nameIndex);
       EXPECT_EQ(0u, t->CountSymbols());
       EXPECT_EQ("", Text(t->name));
       EXPECT_EQ("", Text(t->parentName));
       delete t;
     }},
    {"z inheriting x and y lists z, x, y, and the clones outlive their parent",
     [] {
       DebuggerSymbolTable* parent = DebuggerSymbolTable::New();
       parent->name = string("Base");
       parent->AddEntry(Stored("x", 0));
       parent->AddEntry(Stored("y", 4));
       DebuggerSymbolTable* child = DebuggerSymbolTable::New();
       child->AddEntry(Stored("z", 8));
       // Inherit appends copies behind the child's own symbols: z stays at position 0, and x and y
       // land at 1 and 2.
       child->Inherit(parent);
       EXPECT_NE(parent->GetSymbol(0), child->GetSymbol(1));
       // The parent goes before the child is read. Had Inherit shared the symbols, the reads below
       // would touch freed memory and deleting the child would free them twice.
       delete parent;
       EXPECT_EQ((std::vector<std::string>{"z", "x", "y"}), Names(child));
       DebuggerSymbol* y = nullptr;
       // This is the child's first lookup and it comes after Inherit, so the index includes the
       // inherited names. Y finds y because names match without regard to case.
       ASSERT_TRUE(child->GetEntry(string("Y"), y));
       EXPECT_EQ(4, y->storageOffset);
       EXPECT_EQ(1, y->storageClass);
       EXPECT_EQ("y", Text(y->linkName));
       EXPECT_EQ(IntegerType, y->type.GetMainType());
       delete child;
     }},
    {"a symbol added after the first lookup is not found, yet goes with the table",
     [] {
       DebuggerSymbolTable* t = DebuggerSymbolTable::New();
       t->AddEntry(Stored("a", 0));
       DebuggerSymbol* out = nullptr;
       // Although it finds nothing, this lookup builds the index, which from now on holds a alone.
       EXPECT_FALSE(t->GetEntry(string("b"), out));
       t->AddEntry(Stored("b", 4));
       EXPECT_FALSE(t->GetEntry(string("b"), out));
       EXPECT_EQ(nullptr, out);
       EXPECT_TRUE(t->GetEntry(string("a"), out));
       // The iterator walks the same snapshot.
       StringMapIterator<DebuggerSymbol*>* it = t->NewIterator();
       std::vector<std::string> seen;
       while (it->Next()) seen.push_back(Text(it->Key()));
       delete it;
       EXPECT_EQ((std::vector<std::string>{"a"}), seen);
       // The list holds both symbols although the index knows one. Deleting the table therefore
       // has to go by the list.
       EXPECT_EQ(2u, t->CountSymbols());
       delete t;  // the sanitizer build reports b if the table forgets it
     }},
    {"of Count and count either name finds the later",
     [] {
       DebuggerSymbolTable* t = DebuggerSymbolTable::New();
       t->AddEntry(Stored("Count", 0));
       // Both names fold to one key, so the index keeps a single entry and the symbol added later,
       // at offset 4, takes it over.
       t->AddEntry(Stored("count", 4));
       DebuggerSymbol* out = nullptr;
       ASSERT_TRUE(t->GetEntry(string("Count"), out));
       EXPECT_EQ(4, out->storageOffset);
       // Cleared so that the second lookup has to set it again.
       out = nullptr;
       ASSERT_TRUE(t->GetEntry(string("count"), out));
       EXPECT_EQ(4, out->storageOffset);
       EXPECT_EQ(1u, t->getmap()->EntryCount());
       delete t;
     }},
    {"a clone of a computed property takes its getter and selector, not storage",
     [] {
       DebuggerSymbol* p = DebuggerSymbol::New();
       p->name = string("Size");
       p->type = IRDataType(DoubleType);
       p->computed = true;
       p->getterLinkName = string("C.Size.Get%d%o<C>i");
       p->selector = 12;
       // The storage fields are filled on purpose: the checks below expect 0, 0 and an empty link
       // name in the clone, which shows that they were not copied.
       p->storageClass = 2;
       p->storageOffset = 16;
       p->linkName = string("C.Size");
       DebuggerSymbol* c = DebuggerSymbol::Clone(p);
       EXPECT_EQ("Size", Text(c->name));
       EXPECT_EQ(DoubleType, c->type.GetMainType());
       EXPECT_TRUE(c->computed);
       EXPECT_EQ("C.Size.Get%d%o<C>i", Text(c->getterLinkName));
       EXPECT_EQ(12, c->selector);
       EXPECT_EQ(0, c->storageClass);
       EXPECT_EQ(0, c->storageOffset);
       EXPECT_EQ("", Text(c->linkName));
       delete p;
       delete c;
     }},
    {"a clone of a stored item takes its storage, not a getter",
     [] {
       DebuggerSymbol* p = Stored("w", 20);
       // Getter and selector are set while computed stays false. That flag alone decides which
       // group of fields Clone copies, so both must come out at their defaults.
       p->getterLinkName = string("ignored");
       p->selector = 3;
       DebuggerSymbol* c = DebuggerSymbol::Clone(p);
       EXPECT_FALSE(c->computed);
       EXPECT_EQ(1, c->storageClass);
       EXPECT_EQ(20, c->storageOffset);
       EXPECT_EQ("w", Text(c->linkName));
       EXPECT_EQ("", Text(c->getterLinkName));
       EXPECT_EQ(0, c->selector);
       delete p;
       delete c;
     }},
    {"a store starts empty with kind 2 and takes its tables with it",
     [] {
       Ref<DebuggerSymbols> store = DebuggerSymbols::New();
       ASSERT_TRUE(bool(store));
       EXPECT_EQ(2, store->kind);
       EXPECT_EQ(nullptr, store->extraTable);
       EXPECT_EQ(0u, store->symbolTables.EntryCount());
       EXPECT_EQ(0u, store->classTables.EntryCount());
       EXPECT_EQ(0u, store->moduleTables.EntryCount());
       EXPECT_EQ(0u, store->lineIndexes.EntryCount());
       EXPECT_EQ(0u, store->containerList.size());
       EXPECT_EQ(0u, store->nameNumbers.EntryCount());
       Ref<DebuggerSymbols> empty = DebuggerSymbols::New();
       // Assigning an empty handle drops the last reference and destroys the store.
       empty = Ref<DebuggerSymbols>();  // no tables, no extra table: nothing else to destroy

       // Each of the three maps gets a table with a symbol in it, so the store's destruction has
       // to free both levels in every map.
       for (StringMap<DebuggerSymbolTable*>* map :
            {&store->symbolTables, &store->classTables, &store->moduleTables}) {
         DebuggerSymbolTable* t = DebuggerSymbolTable::New();
         t->AddEntry(Stored("v", 0));
         DebuggerSymbols::StoreTable(*map, string("T"), t);
       }
       // The extra table is in none of the maps, so the store has to delete it separately.
       store->extraTable = DebuggerSymbolTable::New();
       store->extraTable->AddEntry(Stored("e", 0));
       // A table filed again under a taken name replaces the first, which goes at once.
       DebuggerSymbols::StoreTable(store->classTables, string("t"), DebuggerSymbolTable::New());
       DebuggerSymbolTable* now = nullptr;
       // T and t are one key. The lookup finds the second table, which has no symbols, and not the
       // first one, which held v.
       ASSERT_TRUE(store->classTables.GetEntry(string("T"), now));
       EXPECT_EQ(0u, now->CountSymbols());
       store = Ref<DebuggerSymbols>();  // the sanitizer build reports anything left behind
     }},
};

// Runs the whole table as one test; the trace adds the text of the case to any failure.
TEST(DebuggerSymbols, Cases) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    c.run();
  }
}

}  // namespace
