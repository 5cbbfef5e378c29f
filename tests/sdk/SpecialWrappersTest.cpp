// The wrappers that do not follow the plain lookup rule, and the handle helpers.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "sdk/PluginMain.h"

extern "C" void PluginEntry() {}

namespace {

std::vector<std::string> sAsked;
std::vector<std::string> sServed;  // names the resolver answers
std::vector<uintptr_t> sLocked;
std::vector<uintptr_t> sEventCalls;

void LockString(QUAVstringStruct* s) { sLocked.push_back(reinterpret_cast<uintptr_t>(s)); }

QUAVstringStruct* Interpret(QUAVstringStruct*) {
  return reinterpret_cast<QUAVstringStruct*>(0x7777);
}

void* GetEventInstance(QUAVcontrolInstanceStruct* instance, long event) {
  sEventCalls.push_back(reinterpret_cast<uintptr_t>(instance));
  sEventCalls.push_back(static_cast<uintptr_t>(event));
  return reinterpret_cast<void*>(0x4242);
}

bool Served(const char* name) {
  for (const std::string& s : sServed)
    if (s == name) return true;
  return false;
}

void* Resolver(const char* name) {
  sAsked.push_back(name);
  if (!Served(name)) return nullptr;
  if (strcmp(name, "QUAVLockString") == 0) return reinterpret_cast<void*>(&LockString);
  if (strcmp(name, "PluginInterpretConstantValue") == 0) return reinterpret_cast<void*>(&Interpret);
  if (strcmp(name, "GetEventInstance") == 0) return reinterpret_cast<void*>(&GetEventInstance);
  return nullptr;
}

QUAVstringStruct* Handle(uintptr_t word) { return reinterpret_cast<QUAVstringStruct*>(word); }

class SpecialWrappers : public ::testing::Test {
 protected:
  void SetUp() override {
    QUAVPluginMain(&Resolver);
    sAsked.clear();
    sLocked.clear();
    sEventCalls.clear();
  }
};

// One test walks the interpretation wrapper through its states: its cache and the lock's cache
// fill once per process.
TEST_F(SpecialWrappers, InterpretConstantValueWithoutEntryLocksItsArgumentOnce) {
  sServed = {};
  EXPECT_EQ(QUAVInterpretConstantValue(Handle(0x1230)), Handle(0x1230));
  EXPECT_EQ(sAsked, (std::vector<std::string>{"PluginInterpretConstantValue", "QUAVLockString"}));
  EXPECT_TRUE(sLocked.empty());

  sServed = {"QUAVLockString"};
  sAsked.clear();
  EXPECT_EQ(QUAVInterpretConstantValue(Handle(0x1240)), Handle(0x1240));
  EXPECT_EQ(sLocked, std::vector<uintptr_t>{0x1240});

  sServed = {"QUAVLockString", "PluginInterpretConstantValue"};
  sLocked.clear();
  EXPECT_EQ(QUAVInterpretConstantValue(Handle(0x1250)), Handle(0x7777));
  EXPECT_TRUE(sLocked.empty()) << "the host's answer already belongs to the caller";
}

TEST_F(SpecialWrappers, GetEventInstancePassesTheHostsEventWord) {
  QUAVevent event = {"Print(msg As String)", 0};
  sServed = {};
  EXPECT_EQ(QUAVGetEventInstance(nullptr, &event), nullptr);
  EXPECT_EQ(sAsked, std::vector<std::string>{"GetEventInstance"});

  sServed = {"GetEventInstance"};
  event.hostEvent = 0x5150;
  auto* instance = reinterpret_cast<QUAVcontrolInstanceStruct*>(0x9000);
  EXPECT_EQ(QUAVGetEventInstance(instance, &event), reinterpret_cast<void*>(0x4242));
  EXPECT_EQ(sEventCalls, (std::vector<uintptr_t>{0x9000, 0x5150}));

  sEventCalls.clear();
  EXPECT_EQ(QUAVGetEventInstance(instance, nullptr), reinterpret_cast<void*>(0x4242));
  EXPECT_EQ(sEventCalls, (std::vector<uintptr_t>{0x9000, 0})) << "no record, no event";
}

TEST_F(SpecialWrappers, DataPointersComeFromTheRecordsWithoutAHostCall) {
  QUAVclassDefinition record = {};
  record.hostDataOffset = 24;
  alignas(4) unsigned char object[64] = {};
  auto* handle = reinterpret_cast<QUAVobjectStruct*>(object);
  EXPECT_EQ(QUAVGetClassData(handle, &record), object + 24);
  EXPECT_EQ(QUAVGetClassData(nullptr, &record), nullptr);

  QUAVcontrol control = {};
  control.controlDataOffset = 40;
  auto* instance = reinterpret_cast<QUAVcontrolInstanceStruct*>(object);
  EXPECT_EQ(QUAVGetControlData(instance, &control), object + 40);
  EXPECT_EQ(QUAVGetControlData(nullptr, &control), nullptr);
  EXPECT_TRUE(sAsked.empty());
}

struct FakeString {
  QUAVstringStruct handle;
  unsigned char buffer[16];
};

FakeString MakeString(const char* text) {
  FakeString s = {};
  size_t n = strlen(text);
  s.buffer[0] = static_cast<unsigned char>(n);
  memcpy(s.buffer + 1, text, n);
  s.handle.buffer = s.buffer;
  s.handle.length = static_cast<long>(n);
  return s;
}

TEST(StringHandles, HelpersReadTheHandleWords) {
  FakeString s = MakeString("hello");
  EXPECT_EQ(QUAVstringStruct::Length(&s.handle), 5);
  EXPECT_STREQ(QUAVstringStruct::CString(&s.handle), "hello");
  EXPECT_EQ(QUAVstringStruct::PString(&s.handle), s.buffer);

  EXPECT_EQ(QUAVstringStruct::Length(nullptr), 0);
  EXPECT_STREQ(QUAVstringStruct::CString(nullptr), "");
  ASSERT_NE(QUAVstringStruct::PString(nullptr), nullptr);
  EXPECT_EQ(QUAVstringStruct::PString(nullptr)[0], 0);
}

TEST(StringHandles, OSTypeIsFourBytesPaddedWithBlanks) {
  struct Case {
    const char* text;
    unsigned char bytes[4];
  };
  const Case cases[] = {
      {"ab", {'a', 'b', ' ', ' '}},
      {"abcdef", {'a', 'b', 'c', 'd'}},
      {"TEXT", {'T', 'E', 'X', 'T'}},
      {"", {' ', ' ', ' ', ' '}},
  };
  for (const Case& c : cases) {
    FakeString s = MakeString(c.text);
    unsigned long word = QUAVstringToOSType(&s.handle);
    EXPECT_EQ(memcmp(&word, c.bytes, 4), 0) << c.text;
  }
  unsigned long blanks = QUAVstringToOSType(nullptr);
  EXPECT_EQ(memcmp(&blanks, "    ", 4), 0);
}

}  // namespace
