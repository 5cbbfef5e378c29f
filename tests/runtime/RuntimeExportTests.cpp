// Every entry point leaves a hidden-by-default library under its plain name; internals do not.

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

// Loads the library named by VQ_EXPORTS_PROBE and asks the dynamic linker for two lists of names:
// those in this table must resolve, those in kInternals must not. Lookup is by exact string, so an
// entry here matches only a symbol exported without C++ mangling.
char const* const kEntryPoints[] = {
    // objects and class records
    "RuntimeNewClass", "RuntimeNewVtable", "RuntimeNewObject", "RuntimeLockObject",
    "RuntimeUnlockObject", "RuntimeLockUnlockObjects", "RuntimeObjectIsa", "RuntimeCheckCast",
    "RuntimeLookupInterfaceVtable", "RuntimeClassOf", "SetObjectDestructionMonitor",
    "GetObjectDestructionMonitor", "CountAllocatedObjects", "GetActiveObjectListHead",
    "GetClassListHead", "RuntimeUnlinkClass",
    // exceptions
    "RuntimeRaiseException", "RuntimeReraiseException", "RaiseExceptionClass",
    "RaiseNilObjectException", "RaiseIllegalCastException", "RaiseOutOfBoundsException",
    "RaiseStackOverflowException", "RaiseOutOfMemoryException", "RuntimeUnhandledException",
    "SetExceptionMonitor", "GetExceptionMonitor", "SetUnhandledExceptionHook",
    "GetUnhandledExceptionHook", "SetNilObjectExceptionClass", "GetNilObjectExceptionClass",
    "SetIllegalCastExceptionClass", "GetIllegalCastExceptionClass", "SetOutOfBoundsExceptionClass",
    "GetOutOfBoundsExceptionClass", "SetStackOverflowExceptionClass",
    "GetStackOverflowExceptionClass", "SetOutOfMemoryExceptionClass", "GetOutOfMemoryExceptionClass",
    "SetEntryFrameMark", "GetEntryFrameMark",
    // strings
    "RuntimeLockString", "RuntimeUnlockString", "RuntimeLockUnlockStrings", "RuntimeAddString",
    // math
    "BitwiseAnd", "BitwiseOr", "BitwiseXor", "RuntimeACos", "RuntimeASin", "RuntimeATan",
    "RuntimeATan2", "RuntimeCos", "RuntimeExp", "RuntimeLog", "RuntimePow", "RuntimeSin",
    "RuntimeSqrt", "RuntimeTan", "RuntimeCeil", "RuntimeFloor", "RuntimeRound", "RuntimeAbs",
    "RuntimeSign", "RuntimeMax", "RuntimeMin", "rnd", "srnd",
    // colors
    "readColorRed", "readColorGreen", "readColorBlue", "readColorHue", "readColorSaturation",
    "readColorValue", "readColorCyan", "readColorMagenta", "readColorYellow", "RuntimeRGB",
    "RuntimeHSV", "RuntimeCMY",
};

// C++ helpers of the units: mangled names that must stay inside.
char const* const kInternals[] = {
    "_Z22FindHandlerSwitchBlockPKh",
    "_Z21RegisterGeneratedCodePKhPKjjS2_j",
    "_Z20GeneratedFunctionEndPKh",
    "_Z22AnswerGeneratedHandlerPKh",
    "gHandlerAnswers",
    "_Z6rndNumv",
    "_Z4fRGBddd",
};

TEST(RuntimeExports, EntryPointsByPlainNameAndNothingElse) {
  // RTLD_NOW binds undefined functions during the load, so one that can't be resolved fails here
  // instead of at a first call. RTLD_LOCAL keeps the symbols out of the global scope; lookups
  // through the handle still find them.
  void* library = dlopen(VQ_EXPORTS_PROBE, RTLD_NOW | RTLD_LOCAL);
  // Must stop the test: on glibc a null handle means the default search scope, so the loops would
  // query the test process instead.
  ASSERT_NE(library, nullptr) << dlerror();
  // EXPECT carries on after a failure, so one run reports each missing name.
  for (char const* name : kEntryPoints) EXPECT_NE(dlsym(library, name), nullptr) << name;
  // The strings encode parameter types, so a changed signature needs its entry changed too; a
  // stale name also yields null.
  for (char const* name : kInternals) EXPECT_EQ(dlsym(library, name), nullptr) << name;
  dlclose(library);
}

}  // namespace
