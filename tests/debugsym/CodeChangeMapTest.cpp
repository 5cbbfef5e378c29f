// The code-change cache over a module compiled from program text: which functions a purge drops,
// and that both maps come out of it as they went in.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "codegen/CodeChangeMap.h"
#include "tests/driver/DriverFixture.h"

namespace {

// Subs without parameters or result keep their plain names as link names.
const char kProgram[] =
    "Sub Foo()\n"
    "  Record 1\n"
    "End Sub\n"
    "Sub A()\n"
    "  Record 2\n"
    "End Sub\n"
    "Sub B()\n"
    "  Record 3\n"
    "End Sub\n"
    "Sub C()\n"
    "  Record 4\n"
    "End Sub\n"
    "Sub Keep()\n"
    "  Record 5\n"
    "End Sub\n"
    "Foo\n"
    "A\n"
    "B\n"
    "C\n"
    "Keep\n";

// Lists the functions by position, so comparing two lists checks their order as well as which ones
// are there.
std::vector<std::string> FunctionNames(Ref<CodeModule> module) {
  std::vector<std::string> names;
  for (unsigned long i = 0; i < module->CountFunctions(); i++)
    names.push_back(module->GetFunction(i)->Name().CString());
  return names;
}

// The handle takes the new map over, so a test has nothing to delete.
Ref<CodeChangeMap> NewMap(int stamp) {
  Ref<CodeChangeMap> map;
  map.BindNewObject(new CodeChangeMap);
  map->stamp = stamp;
  return map;
}

// GetEntry makes the entry on first use and afterwards finds it under any letter case, so a second
// call for one name would overwrite the stamp but append to the dependents. The handle is passed
// by value, yet it refers to the caller's map.
void Entry(Ref<CodeChangeMap> map, const char* name, int stamp, std::vector<const char*> deps = {}) {
  CodeChangeMapEntry* e = map->GetEntry(string(name));
  e->stamp = stamp;
  for (const char* d : deps) EXPECT_TRUE(e->dependents.push_back(string(d)));
}

// What a map holds, to see that a purge leaves it as it was.
std::string Describe(Ref<CodeChangeMap> map) {
  // The number after the stamp counts named and unnamed entries alike, while the walk below
  // reaches only the named ones. A map with stamp 1, Foo at 5 and A at 6 with dependent B gives
  // 1/2:Foo=5()A=6(B,).
  std::string text = std::to_string(map->stamp) + "/" + std::to_string(map->entries.size()) + ":";
  for (StringMapEntry<CodeChangeMapEntry*>* e = map->entriesByName.First(); e; e = e->nextInOrder) {
    text += std::string(e->key.CString()) + "=" + std::to_string(e->value->stamp) + "(";
    for (unsigned long i = 0; i < e->value->dependents.size(); i++)
      text += std::string(e->value->dependents[i].CString()) + ",";
    text += ")";
  }
  return text;
}

// One purge scenario. fill receives two empty maps and sets their stamps and entries; removed
// holds the functions that must be gone afterwards, spelled as in kProgram because the test
// compares them exactly.
struct PurgeRow {
  const char* what;
  std::function<void(Ref<CodeChangeMap> older, Ref<CodeChangeMap> newer)> fill;
  std::vector<std::string> removed;
};

// No row lists % main under removed, so each one also checks that the main program survives the
// purge.
const PurgeRow kRows[] = {
    {"different map stamps and identical entries keep everything",
     [](Ref<CodeChangeMap> o, Ref<CodeChangeMap> n) {
       o->stamp = 1;
       n->stamp = 2;
       Entry(o, "Foo", 5);
       Entry(n, "Foo", 5);
       Entry(o, "A", 6, {"B"});
       Entry(n, "A", 6, {"B"});
     },
     {}},
    {"equal map stamps reject every named function whatever its entry",
     [](Ref<CodeChangeMap> o, Ref<CodeChangeMap> n) {
       // Only Foo and A have entries in the older map. B, C and Keep have none and must stay
       // although the map stamps match.
       o->stamp = n->stamp = 4;
       Entry(o, "Foo", 5);
       Entry(n, "Foo", 5);
       Entry(o, "A", 6);
       Entry(n, "A", 6);
     },
     {"Foo", "A"}},
    {"a changed entry stamp rejects that function only",
     [](Ref<CodeChangeMap> o, Ref<CodeChangeMap> n) {
       o->stamp = 1;
       n->stamp = 2;
       Entry(o, "Foo", 5);
       Entry(n, "Foo", 6);
       Entry(o, "A", 7);
       Entry(n, "A", 7);
     },
     {"Foo"}},
    {"a name the newer map lacks is rejected",
     [](Ref<CodeChangeMap> o, Ref<CodeChangeMap> n) {
       o->stamp = 1;
       n->stamp = 2;
       Entry(o, "B", 5);
     },
     {"B"}},
    {"Foo here and foo in the newer map are one name",
     [](Ref<CodeChangeMap> o, Ref<CodeChangeMap> n) {
       o->stamp = 1;
       n->stamp = 2;
       Entry(o, "Foo", 5);
       Entry(n, "foo", 5);
     },
     {}},
    {"a cycle A, B, C rejects each once when A's stamp changes",
     [](Ref<CodeChangeMap> o, Ref<CodeChangeMap> n) {
       o->stamp = 1;
       n->stamp = 2;
       // Only A's stamp differs, 1 against 2. B and C match, yet they fall because the dependents
       // lead from A to B to C. The link from C back to A closes the cycle, so the walk has to
       // stop at names already rejected.
       Entry(o, "A", 1, {"B"});
       Entry(o, "B", 1, {"C"});
       Entry(o, "C", 1, {"A"});
       Entry(n, "A", 2);
       Entry(n, "B", 1);
       Entry(n, "C", 1);
     },
     {"A", "B", "C"}},
    {"a dependent without an entry is rejected and pushes nothing further",
     [](Ref<CodeChangeMap> o, Ref<CodeChangeMap> n) {
       o->stamp = 1;
       n->stamp = 2;
       // Foo changes from 1 to 2 and takes Keep along. Keep has no entry in the older map, so the
       // walk ends there and A stays.
       Entry(o, "Foo", 1, {"Keep"});
       Entry(n, "Foo", 2);
       // Only the newer map says what Keep depends on; the purge follows this map's entries.
       Entry(n, "Keep", 1, {"A"});
     },
     {"Foo", "Keep"}},
    {"stamps never set compare as 0",
     [](Ref<CodeChangeMap> o, Ref<CodeChangeMap> n) {
       o->stamp = 1;
       n->stamp = 2;
       // GetEntry alone leaves a stamp at 0. Foo and A compare 0 with 0 and stay; B compares 0
       // with 3 and goes.
       o->GetEntry(string("Foo"));
       n->GetEntry(string("Foo"));
       o->GetEntry(string("A"));
       Entry(n, "A", 0);
       o->GetEntry(string("B"));
       Entry(n, "B", 3);
     },
     {"B"}},
};

class CodeChangeMapTest : public DriverTest {};

TEST_F(CodeChangeMapTest, PurgeDropsWhatCannotBeReusedAndLeavesBothMaps) {
  for (const PurgeRow& row : kRows) {
    SCOPED_TRACE(row.what);
    // GoogleTest calls SetUp once per test, so the loop calls it again for each row.
    SetUp();
    Ref<CodeModule> module = CompileText(kProgram);
    ASSERT_TRUE(bool(module));
    std::vector<std::string> before = FunctionNames(module);
    // The expected list is derived from before, so a function absent from the start would wrongly
    // pass as purged. This check rules that out.
    for (const char* name : {"% main", "Foo", "A", "B", "C", "Keep"})
      ASSERT_NE(before.end(), std::find(before.begin(), before.end(), name)) << name;

    Ref<CodeChangeMap> older = NewMap(0), newer = NewMap(0);
    row.fill(older, newer);
    std::string olderBefore = Describe(older), newerBefore = Describe(newer);
    // Starts with text in it, so the empty report expected below shows that PurgeCache resets it,
    // even in rows that drop functions.
    string report("left over");
    older->PurgeCache(newer, module, &report);

    std::vector<std::string> expected;
    // Filtering keeps the order of before, so the surviving functions must also stay in their old
    // sequence.
    for (const std::string& name : before) {
      if (std::find(row.removed.begin(), row.removed.end(), name) == row.removed.end())
        expected.push_back(name);
    }
    EXPECT_EQ(expected, FunctionNames(module));
    EXPECT_EQ("", std::string(report.CString()));
    EXPECT_EQ(olderBefore, Describe(older));
    EXPECT_EQ(newerBefore, Describe(newer));
  }
}

TEST_F(CodeChangeMapTest, AnEmptyModuleHandleChangesNothing) {
  // Equal stamps would reject Foo if there were a module to purge; with an empty handle not even
  // the report may be reset.
  Ref<CodeChangeMap> older = NewMap(3), newer = NewMap(3);
  Entry(older, "Foo", 1);
  string report("kept");
  older->PurgeCache(newer, Ref<CodeModule>(), &report);
  EXPECT_EQ("kept", std::string(report.CString()));
  Ref<CodeModule> module = CompileText(kProgram);
  ASSERT_TRUE(bool(module));
  unsigned long count = module->CountFunctions();
  older->PurgeCache(newer, module, nullptr);  // no report asked for
  // The same maps now meet a real module: the equal stamps drop Foo, the one function with an
  // entry, so the count falls by exactly one.
  EXPECT_EQ(count - 1, module->CountFunctions());
}

TEST(CodeChangeMap, EntriesByNameAndUnnamed) {
  CodeChangeMap map;
  EXPECT_EQ(0, map.stamp);
  EXPECT_EQ(0, map.reserved);
  CodeChangeMapEntry* foo = map.GetEntry(string("Foo"));
  ASSERT_NE(nullptr, foo);
  EXPECT_EQ(0, foo->stamp);
  EXPECT_EQ(0u, foo->dependents.size());
  EXPECT_EQ(foo, map.GetEntry(string("FOO")));
  // An entry from NewEntry has no name. It counts in entries but not in entriesByName, hence 2 and
  // 1 below.
  CodeChangeMapEntry* loose = map.NewEntry();
  ASSERT_NE(nullptr, loose);
  EXPECT_NE(foo, loose);
  EXPECT_EQ(2u, map.entries.size());
  EXPECT_EQ(1u, map.entriesByName.EntryCount());

  // Dependents transitively, each once, through a cycle; no entry is made for a bare name.
  EXPECT_TRUE(foo->dependents.push_back(string("Bar")));
  EXPECT_TRUE(foo->dependents.push_back(string("Loose")));
  CodeChangeMapEntry* bar = map.GetEntry(string("bar"));
  EXPECT_TRUE(bar->dependents.push_back(string("FOO")));
  EXPECT_TRUE(bar->dependents.push_back(string("Baz")));
  StringMap<bool> rejected;
  // The walk starts from an entry, not from a name, so Foo gets into rejected only through bar's
  // dependent and appears in that spelling, FOO. Loose and Baz have no entries and are recorded
  // without leading further.
  EXPECT_TRUE(map.PushRejection(foo, &rejected));
  std::vector<std::string> names;
  for (StringMapEntry<bool>* e = rejected.First(); e; e = e->nextInOrder) {
    names.push_back(e->key.CString());
    EXPECT_TRUE(e->value);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"Bar", "Baz", "FOO", "Loose"}), names);
  // Foo, the unnamed entry and bar make 3, of which two are named. Looking up Loose or Baz through
  // GetEntry during the walk would have raised both counts.
  EXPECT_EQ(3u, map.entries.size());
  EXPECT_EQ(2u, map.entriesByName.EntryCount());
}

}  // namespace
