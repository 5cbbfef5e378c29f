// The host callbacks as the prefix module declares them: each called at its fixed address, the
// context object passed first where the host expects it, and what a script cannot call left out.
#include <gtest/gtest.h>

#include "compiler/model/DeclarationTable.h"
#include "engine/VQScriptInterface.h"
#include "sdk/SDKRecords.h"

namespace {

// Registers host callbacks with a script interface, encodes them into a new module, and reads the
// resulting function declarations back by position. The addresses are plain numbers that are
// compared and never called through. The fixture sets the context object before a test registers
// anything, and each test registers its callbacks before the single EncodeHostCallbacks call that
// turns them into methods. Methods come out in registration order, so a callback that is left out
// moves the later ones up.
void* Address(uintptr_t a) { return reinterpret_cast<void*>(a); }
// The value fits in 32 bits, so the tests can compare it with GetSInt32 of the hidden parameter's
// default.
const void* const kContext = Address(0x5000);

class Encode : public ::testing::Test {
 protected:
  void SetUp() override {
    mModule = ModuleDeclaration::New();
    ASSERT_NE(mModule, nullptr);
    mModule->Lock();
    mInterp.SetContext(kContext);
  }
  void TearDown() override { mModule->Unlock(); }

  // The module's functions after encoding, by position.
  FunctionDeclaration* Encoded(unsigned i) { return mModule->GetMethod(i); }

  VQScriptInterface mInterp;
  ModuleDeclaration* mModule = nullptr;
};

TEST_F(Encode, ContextMethodTakesTheObjectAsAHiddenFirstArgument) {
  // This head already declares self, so encoding must reuse that parameter: two are declared and
  // two come out, not three.
  mInterp.RegisterHostMethod(Address(0x1000), true, "Function Twice(self As Integer, x As Integer) As Integer");
  mInterp.RegisterHostMethod(Address(0x1100), true, "Function Ping() As Integer");
  mInterp.EncodeHostCallbacks(mModule);
  ASSERT_EQ(mModule->CountMethods(), 2u);

  FunctionDeclaration* twice = Encoded(0);
  EXPECT_STREQ(twice->GetBaseName().CString(), "Twice");
  EXPECT_EQ(twice->GetDispatchMethod(), FunctionDeclaration::HardCodedAddressDispatch);
  EXPECT_EQ(twice->GetDispatchID(), 0x1000);
  EXPECT_EQ(twice->GetType().GetMainType(), IntegerType);
  ASSERT_EQ(twice->CountParameters(), 2u);
  ParameterDeclaration* self = twice->GetParameter(0);
  EXPECT_STREQ(self->GetName().CString(), "self");
  EXPECT_EQ(self->GetType().GetMainType(), IntegerType);
  // The object travels as a fixed default of 0x5000 on the parameter itself, while x stays a
  // normal parameter that the script fills in.
  EXPECT_EQ(self->GetMode(), ParameterDeclaration::FixedDefaultParameter);
  EXPECT_EQ(self->GetDefaultValue().GetSInt32(), 0x5000);
  EXPECT_STREQ(twice->GetParameter(1)->GetName().CString(), "x");
  EXPECT_EQ(twice->GetParameter(1)->GetMode(), ParameterDeclaration::NormalParameter);

  // Declared without the object parameter the host still passes: it is inserted.
  FunctionDeclaration* ping = Encoded(1);
  EXPECT_EQ(ping->GetDispatchID(), 0x1100);
  ASSERT_EQ(ping->CountParameters(), 1u);
  EXPECT_STREQ(ping->GetParameter(0)->GetName().CString(), "self");
  EXPECT_EQ(ping->GetParameter(0)->GetMode(), ParameterDeclaration::FixedDefaultParameter);
  EXPECT_EQ(ping->GetParameter(0)->GetDefaultValue().GetSInt32(), 0x5000);
}

TEST_F(Encode, BuiltinKeepsItsDeclaredParameters) {
  // The false flag says that the host expects no context object, so no self is put in front: val1
  // stays at position 0 and the count stays 2.
  mInterp.RegisterHostMethod(Address(0x2000), false, "Function Atan2(val1 As Double, val2 As Double) As Double");
  mInterp.EncodeHostCallbacks(mModule);
  ASSERT_EQ(mModule->CountMethods(), 1u);
  FunctionDeclaration* f = Encoded(0);
  EXPECT_EQ(f->GetDispatchID(), 0x2000);
  ASSERT_EQ(f->CountParameters(), 2u);
  EXPECT_STREQ(f->GetParameter(0)->GetName().CString(), "val1");
  EXPECT_EQ(f->GetParameter(0)->GetType().GetMainType(), DoubleType);
}

TEST_F(Encode, WhatAScriptCannotCallIsLeftOut) {
  const char* const kDeclarations[] = {
      "Function Make(self As Integer) As Object",  // object result
      "Sub Take(self As Integer, o As Object)",    // object parameter
      "Dim x As Integer",                          // not a method head
      "Function Nowhere() As Integer",             // at address nil
      "Function Marker() As Integer",              // at the host accessor's -1
  };
  void* const kAddresses[] = {Address(0x3000), Address(0x3100), Address(0x3200), nullptr, QUAV_HOST_ACCESSOR};
  // The index pairs each address with its declaration. The first three have usable addresses and
  // fail on their declarations; the last two have acceptable heads and fail on the address alone.
  for (int i = 0; i < 5; i++) mInterp.RegisterHostMethod(kAddresses[i], i < 3, kDeclarations[i]);
  // Registered after the five refused ones, this shows that a refusal does not stop the encoding,
  // and it lands at position 0.
  mInterp.RegisterHostMethod(Address(0x3300), true, "Function Kept(self As Integer) As Integer");
  mInterp.EncodeHostCallbacks(mModule);
  ASSERT_EQ(mModule->CountMethods(), 1u);
  EXPECT_STREQ(Encoded(0)->GetBaseName().CString(), "Kept");
}

// A property gives up to two methods, getter before setter. Name gives two, Count only a getter,
// Level only a setter, Owner none because of its object type, and Flag only a setter because its
// getter is the host accessor: 2 + 1 + 1 + 0 + 1 = 5.
TEST_F(Encode, PropertiesBecomeAGetterAndAnAssignsSetter) {
  mInterp.RegisterHostProperty(Address(0x4000), Address(0x4100), 12, "Name As String");
  mInterp.RegisterHostProperty(Address(0x4200), nullptr, 3, "Count As Integer");
  mInterp.RegisterHostProperty(nullptr, Address(0x4300), 4, "Level As Double");
  mInterp.RegisterHostProperty(Address(0x4400), Address(0x4500), 0, "Owner As Object");
  mInterp.RegisterHostProperty(QUAV_HOST_ACCESSOR, Address(0x4600), 0, "Flag As Boolean");
  mInterp.EncodeHostCallbacks(mModule);

  struct Row {
    const char* name;
    int address;
    SimpleDataType returns;
    SimpleDataType value;  // NullType for a getter
    int param;
  };
  const Row kRows[] = {
      {"Name", 0x4000, StringType, NullType, 12},  {"Name", 0x4100, NullType, StringType, 12},
      {"Count", 0x4200, IntegerType, NullType, 3}, {"Level", 0x4300, NullType, DoubleType, 4},
      {"Flag", 0x4600, NullType, BooleanType, 0},
  };
  ASSERT_EQ(mModule->CountMethods(), 5u);
  for (unsigned i = 0; i < 5; i++) {
    const Row& r = kRows[i];
    FunctionDeclaration* f = Encoded(i);
    SCOPED_TRACE(i);
    EXPECT_STREQ(f->GetBaseName().CString(), r.name);
    EXPECT_STREQ(f->GetName().CString(), r.name);
    EXPECT_EQ(f->GetDispatchMethod(), FunctionDeclaration::HardCodedAddressDispatch);
    EXPECT_EQ(f->GetDispatchID(), r.address);
    EXPECT_EQ(f->GetType().GetMainType(), r.returns);
    // Both kinds start with self and param; a setter adds the assigned value as a third. Name at
    // 0x4000 therefore has two parameters and Name at 0x4100 has three.
    ASSERT_EQ(f->CountParameters(), r.value == NullType ? 2u : 3u);
    EXPECT_STREQ(f->GetParameter(0)->GetName().CString(), "self");
    EXPECT_EQ(f->GetParameter(0)->GetDefaultValue().GetSInt32(), 0x5000);
    EXPECT_STREQ(f->GetParameter(1)->GetName().CString(), "param");
    EXPECT_EQ(f->GetParameter(1)->GetMode(), ParameterDeclaration::FixedDefaultParameter);
    // The number given at registration is fixed into the declaration, so one host address can
    // serve several properties: 12 for both Name methods, 3 for Count.
    EXPECT_EQ(f->GetParameter(1)->GetDefaultValue().GetSInt32(), r.param);
    if (r.value != NullType) {
      ParameterDeclaration* value = f->GetParameter(2);
      EXPECT_STREQ(value->GetName().CString(), "value");
      EXPECT_EQ(value->GetType().GetMainType(), r.value);
      // The modifier marks the value as the right side of an assignment, which is how the setter
      // can share the property's name with the getter.
      EXPECT_EQ(value->modifier, AssignsModifier);
    }
  }
}

}  // namespace
