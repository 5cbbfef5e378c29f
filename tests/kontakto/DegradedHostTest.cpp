// A host that lacks one of the two services the constructor needs: nothing is raised, nothing
// crashes, and the new instance is inert. A process per withheld service, since the plug-in's
// wrappers remember what they found for as long as it is loaded.
#include <gtest/gtest.h>

#include <string.h>

#include "host/Host.h"

using namespace vqhost;

namespace {

// Stands between the plug-in and the host's raiser, to see what reaches it.
typedef void (*Raise)(QUAVobjectStruct*);
Raise sHostRaise = nullptr;
int sRaiseCalls = 0;
void CountingRaise(QUAVobjectStruct* exception) {
  sRaiseCalls++;
  sHostRaise(exception);
}

TEST(DegradedHost, WithoutServiceCreationSucceedsAndRaisesNothing) {
  const bool raiserPresent = strcmp(KONTAKTO_WITHHELD, "RuntimeRaiseException") != 0;
  if (raiserPresent) {
    sHostRaise = reinterpret_cast<Raise>(Resolve("RuntimeRaiseException"));
    SetService("RuntimeRaiseException", reinterpret_cast<void*>(&CountingRaise));
  }
  WithholdService(KONTAKTO_WITHHELD);
  string error;
  ASSERT_NE(LoadPlugin(KONTAKTO_PLUGIN, &error), nullptr) << error.CString();
  ASSERT_NE(FindClass("_ABFClass"), nullptr);

  QUAVobjectStruct* o = NewInstance("_ABFClass");
  ASSERT_NE(o, nullptr) << "without " KONTAKTO_WITHHELD " the constructor has nothing to raise";
  EXPECT_FALSE(ExceptionPending());
  EXPECT_EQ(sRaiseCalls, 0) << "a host that made no exception is not handed nil to raise";
  EXPECT_EQ(LiveObjectCount(), 1) << "no exception object left behind";

  auto save = reinterpret_cast<bool (*)(QUAVobjectStruct*, long)>(FindMethod(o, "ABSave"));
  ASSERT_NE(save, nullptr);
  EXPECT_FALSE(save(o, 42));
  auto convert = reinterpret_cast<QUAVstringStruct* (*)(QUAVobjectStruct*, long)>(
      FindMethod(o, "cfstringtostring"));
  ASSERT_NE(convert, nullptr);
  EXPECT_EQ(convert(o, 42), nullptr);
  UnlockObject(o);
  EXPECT_EQ(LiveObjectCount(), 0);

  // The wrappers ask again once the host has the service.
  RestoreServices();
  EXPECT_EQ(NewInstance("_ABFClass"), nullptr);
  QUAVobjectStruct* e = TakePendingException();
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(IsA(e, "RuntimeException"));
  UnlockObject(e);
  EXPECT_EQ(LiveObjectCount(), 0);
}

}  // namespace
