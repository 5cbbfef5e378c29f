// The runtime function table: every link name compiled code imports, bound to its routine; keys
// match ignoring case.
#include <gtest/gtest.h>

#include "engine/VQScriptIntrinsics.h"
#include "runtime/MathRuntime.h"
#include "runtime/RuntimeExceptionFoundation.h"
#include "runtime/RuntimeObjectFoundation.h"
#include "runtime/RuntimeStringFoundation.h"
#include "runtime/commonColorFunctions.h"

namespace {

// One expected binding. The key alone identifies a row, since two keys may share a routine:
// RuntimeCheckStack and RuntimeStackCheck both expect RuntimeStackCheck.
struct Row {
  const char* key;
  // Untyped, so that routines of unlike signatures fit one array. The tests only compare this
  // address and never call through it.
  void* routine;
};
// Takes the routine's address and drops its signature. The name given must not be overloaded,
// because the cast offers the compiler no signature to choose by.
#define R(key, routine) {key, reinterpret_cast<void*>(&routine)}

// The link names the prefix module and the intrinsic slots ask for, with the routine each binds.
const Row kRows[] = {
    R("Input", Input),
    R("Print", Print),
    R("RuntimeUbound", RuntimeUBound),
    R("RuntimeUbound2Param", RuntimeUBound2Param),
    R("RuntimeInit", RuntimeInit),
    R("RuntimeExit", ExitVqScriptRuntime),
    R("RuntimeStringCompare", CompareStringsInternal),
    R("RuntimeAddString", RuntimeAddString),
    R("RuntimeLockString", RuntimeLockString),
    R("RuntimeUnlockString", RuntimeUnlockString),
    R("RuntimeLockUnlockStrings", RuntimeLockUnlockStrings),
    R("RuntimeLockObject", RuntimeLockObject),
    R("RuntimeUnlockObject", RuntimeUnlockObject),
    R("RuntimeLockUnlockObjects", RuntimeLockUnlockObjects),
    R("RuntimeNewObject", RuntimeNewObject),
    R("RuntimeNewClass", VqScriptNewClass),  // the run owns the records it makes
    R("RuntimeNewVtable", RuntimeNewVtable),
    R("RuntimeObjectIsa", RuntimeObjectIsa),
    R("RuntimeCheckCast", RuntimeCheckCast),
    R("VariantClassLookup", VariantLookup),
    R("VarType", Variant_Type),
    R("IsNumeric", Variant_IsNumeric),
    R("IsNull", Variant_IsNull),
    R("VariantHash", Variant_Hash),
    R("VariantEqual", Variant_Equals),
    R("variantToInt", Variant_IntegerValue),
    R("variantToColor", Variant_ColorValue),
    R("variantToDouble", Variant_DoubleValue),
    R("variantToObject", Variant_ObjectValue),
    R("variantToString", Variant_StringValue),
    R("variantToBoolean", Variant_BooleanValue),
    R("intToVariant", VariantFromInteger),
    R("colorToVariant", VariantFromColor),
    R("doubleToVariant", VariantFromDouble),
    R("objectToVariant", VariantFromObject),
    R("stringToVariant", VariantFromString),
    R("booleanToVariant", VariantFromBoolean),
    R("VariantIsA", VariantIsA),
    R("VariantTypecast", VariantTypecast),
    R("QUAVYieldToVQ", RuntimeYield),
    R("RuntimeCheckStack", RuntimeStackCheck),
    R("DisableAutoWaitCursor", DisableAutoWaitCursor),
    R("EnableAutoWaitCursor", EnableAutoWaitCursor),
    R("RuntimeCreateArray", CreateArray),
    R("RuntimeLockArray", RuntimeLockArray),
    R("RuntimeUnlockArray", RuntimeUnlockArray),
    R("RuntimeLockUnlockArrays", RuntimeLockUnlockArrays),
    R("RuntimeStackCheck", RuntimeStackCheck),
    R("RuntimeNilObject", RaiseNilObjectException),
    R("RuntimeRaiseException", RuntimeRaiseException),
    R("RuntimeReraiseException", RuntimeReraiseException),
    R("RuntimeExceptionLookup", RuntimeExceptionLookup),
    R("RuntimeUnhandledException", UnhandledException),
    R("RuntimeReleaseGlobalsAgain", RuntimeReleaseGlobalsAgain),
    R("OutOfMemoryExceptionLookup", OutOfMemoryExceptionLookup),
    R("NilObjectExceptionLookup", NilObjectExceptionLookup),
    R("IllegalCastExceptionLookup", IllegalCastExceptionLookup),
    R("TypeMismatchExceptionLookup", TypeMismatchExceptionLookup),
    R("OutOfBoundsExceptionLookup", OutOfBoundsExceptionLookup),
    R("StackOverflowExceptionLookup", StackOverflowExceptionLookup),
    R("RuntimeDebugEntry", RuntimeDebugEntry),
    // Intrinsics with routines of their own.
    R("RuntimePow", RuntimePow),
    R("readColorRed", readColorRed),
    R("readColorGreen", readColorGreen),
    R("readColorBlue", readColorBlue),
    R("readColorHue", readColorHue),
    R("readColorSaturation", readColorSaturation),
    R("readColorValue", readColorValue),
    R("readColorCyan", readColorCyan),
    R("readColorMagenta", readColorMagenta),
    R("readColorYellow", readColorYellow),
    R("RuntimeLookupInterfaceVtable", RuntimeLookupInterfaceVtable),
    R("StringToPString", StringToPString),
    R("StringToCString", StringToCString),
    R("StringToOSType", StringToOSType),
    R("RuntimeCreateArrayCastWrapper", RuntimeCreateArrayCastWrapper),
    // The linker's row for names bound nowhere else.
    R("%__unbound", RaiseUnboundCall),
};
#undef R

// Looks up each expected row in a fresh table. This finds a missing or misbound name but not a
// surplus one; the entry count in HoldsNothingElse covers that side.
TEST(RuntimeTable, EveryLinkNameBindsItsRoutine) {
  RuntimeFunctionTable* table = MakeVqScriptRuntimeFunctionTable();
  ASSERT_NE(table, nullptr);
  for (const Row& r : kRows) {
    // Every row runs through the same two checks, so the trace is what tells which key failed.
    SCOPED_TRACE(r.key);
    // Cleared for each row, so an address left by the row before cannot pass for this one's.
    void* entry = nullptr;
    // A missing key ends the test here, as there is no address to compare. A wrong address is only
    // recorded, and the loop goes on to the later rows.
    ASSERT_TRUE(table->GetEntry(string(r.key), entry));
    EXPECT_EQ(entry, r.routine);
  }
  // The maker hands its table over to the caller, so each test deletes what it asked for.
  delete table;
}

// For code whose only correspondent's yield is silent: the same rows, the yield bound to nothing.
TEST(RuntimeTable, ASilentYieldChangesOnlyTheYieldsRow) {
  // The argument true asks for the silent yield; the other tests leave it out and get RuntimeYield
  // in that row.
  RuntimeFunctionTable* table = MakeVqScriptRuntimeFunctionTable(true);
  ASSERT_NE(table, nullptr);
  // The count is the same as for the ordinary table: the yield's row is bound to another routine,
  // not dropped, so its key is still found below.
  EXPECT_EQ(table->EntryCount(), sizeof kRows / sizeof kRows[0]);
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.key);
    void* entry = nullptr;
    ASSERT_TRUE(table->GetEntry(string(r.key), entry));
    // Both sides are made strings so that their text is compared, not the addresses of two
    // literals.
    bool yield = string(r.key) == string("QUAVYieldToVQ");
    EXPECT_EQ(entry, yield ? reinterpret_cast<void*>(&RuntimeSilentYield) : r.routine);
  }
  delete table;
}

// Works together with the row-by-row test: if every key of kRows is found and the counts agree,
// nothing is left over. That holds only while no two keys in kRows are equal ignoring case. A new
// binding therefore needs its row in kRows too, or the table counts one more than expected here.
TEST(RuntimeTable, HoldsNothingElse) {
  RuntimeFunctionTable* table = MakeVqScriptRuntimeFunctionTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->EntryCount(), sizeof kRows / sizeof kRows[0]);
  // Pins the number of bins as well as the contents, so resizing the table means changing this
  // figure.
  EXPECT_EQ(table->BinCount(), 256u);
  void* entry = nullptr;
  // Never emitted, so never bound: an import of it would be a fault to see.
  EXPECT_FALSE(table->GetEntry(string("RuntimeShortToInteger"), entry));
  // The percent sign is part of the key: "%__unbound" is bound, while the bare name finds nothing.
  EXPECT_FALSE(table->GetEntry(string("__unbound"), entry));
  // Looks the row up through the shared constant rather than the literal in kRows, which ties the
  // two spellings together: if one changed alone, a test would fail.
  EXPECT_TRUE(table->GetEntry(string(kUnboundRoutineKey), entry));
  EXPECT_EQ(entry, reinterpret_cast<void*>(&RaiseUnboundCall));
  delete table;
}

// Tries one key in lower case, in upper case and as the table's rows spell it; all three must lead
// to the same routine.
TEST(RuntimeTable, KeysMatchIgnoringCase) {
  RuntimeFunctionTable* table = MakeVqScriptRuntimeFunctionTable();
  ASSERT_NE(table, nullptr);
  for (const char* key : {"runtimeinit", "RUNTIMEINIT", "RuntimeInit"}) {
    void* entry = nullptr;
    // A failure here does not stop the loop, so the remaining spellings are still tried, and the
    // streamed key says which one failed.
    EXPECT_TRUE(table->GetEntry(string(key), entry)) << key;
    EXPECT_EQ(entry, reinterpret_cast<void*>(&RuntimeInit)) << key;
  }
  delete table;
}

// Holds two tables at once to show that neither is a shared instance.
TEST(RuntimeTable, EachCallMakesADistinctTable) {
  RuntimeFunctionTable* a = MakeVqScriptRuntimeFunctionTable();
  RuntimeFunctionTable* b = MakeVqScriptRuntimeFunctionTable();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  // Deleted before b is read: if the two shared their entries, the lookup of Print below would no
  // longer find its row intact.
  delete a;
  void* entry = nullptr;
  EXPECT_TRUE(b->GetEntry(string("Print"), entry));
  EXPECT_EQ(entry, reinterpret_cast<void*>(&Print));
  delete b;
}

}  // namespace
