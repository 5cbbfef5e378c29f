// The array, number-text and variant entry points leave a hidden-by-default library under their
// plain names; the tables, the kinds' routines and the test switch do not.

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

char const* const kEntryPoints[] = {
    // arrays
    "CreateArray", "ChooseMethodTable", "ElementSize", "RuntimeUBound", "RuntimeUBound2Param",
    "RuntimeLockArray", "RuntimeUnlockArray", "RuntimeLockUnlockArrays", "DisposeArray",
    "SetArrayDestructionMonitor", "GetArrayDestructionMonitor", "CountLiveArrays",
    // number text
    "FormatNumber", "doubleStr", "StandardNumToStr", "GetProperFormat", "GetDigitSeparators",
    "CharInStr", "IsUTF8IntraChar",
    // variant records
    "SetIntegerVariant", "SetColorVariant", "SetBooleanVariant", "SetDoubleVariant",
    "SetStringVariant", "SetObjectVariant", "SetNilVariant", "GetVariantInteger",
    "GetVariantColor", "GetVariantBoolean", "GetVariantDouble", "GetVariantString",
    "GetVariantObject", "VarType", "IsNumeric", "IsNull", "VariantHash", "VariantEqual",
    "DuplicateVal", "HexVal", "OctVal", "BinVal", "hashString",
};

char const* const kInternals[] = {
    "_Z19FailArrayAllocationi",
    "_ZN7ArrayOfI15NumericElementsIiEE13LinearMethodsE",
    "_ZN7ArrayOfI14StringElementsE7MethodsE",
};

TEST(RuntimeExports, ArrayTextAndVariantEntryPointsByPlainName) {
  void* library = dlopen(VQ_EXPORTS_PROBE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  for (char const* name : kEntryPoints) EXPECT_NE(dlsym(library, name), nullptr) << name;
  for (char const* name : kInternals) EXPECT_EQ(dlsym(library, name), nullptr) << name;
  dlclose(library);
}

}  // namespace
