// Loads the built Joyvane library through our host, over a stand-in registry each test fills,
// and checks after every test that nothing was left open or raised.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/Host.h"
#include "plugins/joyvane/platform/StandIn.h"

namespace joytest {

// A multiple of 16, so tick boundaries (GetTickCount() / 16) fall on round clock values.
constexpr DWORD kStartClock = 0x00100000;
constexpr HRESULT kFailure = DIERR_GENERIC;   // reads 0x80004005 in the debugger output
// A made-up handle that is only compared, to show which window reaches SetCooperativeLevel.
const HWND kWindow = reinterpret_cast<HWND>(0x00020020);

// GUIDs differ in their first field alone: n = 2 gives 0x4A6F7602. Devices in one registry
// therefore need different n.
inline GUID DeviceGuid(int n) {
  return GUID{0x4A6F7600u + static_cast<uint32_t>(n), 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
}

// The object type goes in the low byte and the instance in the bits above it: an absolute axis (2)
// with instance 5 gives 0x502.
inline StandIn::ObjectSpec Axis(const GUID& type, int instance, const char* name, LONG value = 0) {
  return {type, DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(instance), name, value};
}
inline StandIn::ObjectSpec RelativeAxis(const GUID& type, int instance, const char* name) {
  return {type, DIDFT_RELAXIS | DIDFT_MAKEINSTANCE(instance), name, 0};
}
inline StandIn::ObjectSpec Button(int instance, const char* name) {
  return {GUID_Button, DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(instance), name, 0};
}
// Carries the same type bits as Button; only the GUID tells a key from a button.
inline StandIn::ObjectSpec Key(int instance, const char* name) {
  return {GUID_Key, DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(instance), name, 0};
}
// Starts at -1, which is how DirectInput reports a centred hat; 0 would mean pushed forward.
inline StandIn::ObjectSpec Hat(int instance, const char* name) {
  return {GUID_POV, DIDFT_POV | DIDFT_MAKEINSTANCE(instance), name, -1};
}

// The device starts out attached; tests that need it unplugged call SetAttached. The n goes only
// into the GUID and is independent of the number AddDevice returns.
inline StandIn::DeviceSpec Device(const char* name, int n, DWORD type, std::vector<StandIn::ObjectSpec> objects) {
  return {name, DeviceGuid(n), type, true, std::move(objects)};
}

// X, Y, Z, then Button 0 .. Button 9.
inline StandIn::DeviceSpec ThreeAxesTenButtons(const char* name, int n) {
  // The axes are elements 0 to 2 and Button i is element 3 + i. The instances of the buttons start
  // again at 0, which is allowed because their type bits differ.
  std::vector<StandIn::ObjectSpec> objects{Axis(GUID_XAxis, 0, "X Axis"), Axis(GUID_YAxis, 1, "Y Axis"),
                                           Axis(GUID_ZAxis, 2, "Z Axis")};
  static const char* const kNames[] = {"Button 0", "Button 1", "Button 2", "Button 3", "Button 4",
                                       "Button 5", "Button 6", "Button 7", "Button 8", "Button 9"};
  for (int i = 0; i < 10; i++) objects.push_back(Button(i, kNames[i]));
  return Device(name, n, DI8DEVTYPE_JOYSTICK | 0x0100, objects);
}

// Tests reach the library the way a script does, through methods and properties looked up by name.
// Each object they receive goes into mHeld, and TearDown releases the list before comparing the
// counts with those taken in SetUp.
class JoyvaneTest : public ::testing::Test {
 protected:
  // Runs once for a suite, not for each test, so the tests of a suite share one loaded library and
  // whatever it keeps between managers.
  static void SetUpTestSuite() {
    string error;
    sPlugin = vqhost::LoadPlugin(JOYVANE_PLUGIN_PATH, &error);
    ASSERT_NE(sPlugin, nullptr) << error.CString();
  }

  // A fresh registry for a test or a row of a table.
  static void ResetStandIn() {
    StandIn::Reset();
    StandIn::SetClock(kStartClock);
    StandIn::SetForegroundWindow(kWindow);
  }

  void SetUp() override {
    ResetStandIn();
    // Counts are compared with a starting point, not with zero, because DirectInput objects from
    // earlier tests are still there.
    mBefore = StandIn::GetCounts();
    mLiveBefore = vqhost::LiveObjectCount();
  }

  void TearDown() override {
    // Has to be done before the counts are read: a manager still held keeps its device interfaces
    // open. The manager is usually taken first and so goes last.
    while (!mHeld.empty()) {
      QUAVobjectStruct* object = mHeld.back();
      mHeld.pop_back();
      vqhost::UnlockObject(object);
    }
    // Each back end keeps its DirectInput object to the end of the process; nothing else stays.
    StandIn::Counts after = StandIn::GetCounts();
    EXPECT_EQ(after.deviceInterfaces, mBefore.deviceInterfaces) << "device interfaces left open";
    EXPECT_EQ(after.openEvents, mBefore.openEvents) << "event handles left open";
    // Each DirectInput object made during the test must still exist: two created means the live
    // count is up by two.
    EXPECT_EQ(after.directInputObjects - mBefore.directInputObjects,
              after.directInputCreated - mBefore.directInputCreated);
    EXPECT_EQ(after.badHandles, mBefore.badHandles);
    EXPECT_EQ(vqhost::LiveObjectCount(), mLiveBefore) << "host objects left alive";
    EXPECT_FALSE(vqhost::ExceptionPending()) << "something was raised to the script";
  }

  // Objects the test owns a reference to; released at the end, the last taken first.
  QUAVobjectStruct* Hold(QUAVobjectStruct* object) {
    // Nil is passed through and not stored, so results can be wrapped without a check. An object
    // received twice is stored twice, one entry for each reference.
    if (object) mHeld.push_back(object);
    return object;
  }
  // Gives back one reference. If the object was taken several times, its other entries stay for
  // TearDown.
  void Release(QUAVobjectStruct* object) {
    auto it = std::find(mHeld.rbegin(), mHeld.rend(), object);
    // Stops before the erase when the object is not held, since there would be no entry to remove.
    ASSERT_NE(it, mHeld.rend());
    // A reverse iterator's base() points one past its element. With {a, b, a} the search finds
    // index 2, base() is 3, and the base of the next iterator is 2, the entry to erase.
    mHeld.erase(std::next(it).base());
    vqhost::UnlockObject(object);
  }

  // The cast is unchecked and the argument types are deduced from the call, so they must match the
  // library's function exactly. The wrappers below fix them as int32_t and float; a plain 1.0
  // would be passed as a double.
  template <class R, class... A>
  R Call(QUAVobjectStruct* object, const char* method, A... args) {
    void* function = vqhost::FindMethod(object, method);
    EXPECT_NE(function, nullptr) << method;
    // A missing method fails the test and yields a zero value instead of a call through null.
    if (!function) return R();
    return reinterpret_cast<R (*)(QUAVobjectStruct*, A...)>(function)(object, args...);
  }

  QUAVobjectStruct* NewManager() { return Hold(vqhost::NewInstance("JoyvaneManager")); }
  long DeviceCount(QUAVobjectStruct* manager) { return Call<int32_t>(manager, "DeviceCount"); }
  // The method returns its object already locked for the caller, so Hold only takes that reference
  // over and adds none.
  QUAVobjectStruct* DeviceAt(QUAVobjectStruct* manager, int32_t index) {
    return Hold(Call<QUAVobjectStruct*>(manager, "Device", index));
  }
  QUAVobjectStruct* ElementAt(QUAVobjectStruct* device, int32_t index) {
    return Hold(Call<QUAVobjectStruct*>(device, "Element", index));
  }
  QUAVobjectStruct* Wait(QUAVobjectStruct* manager, float timeOut) {
    return Hold(Call<QUAVobjectStruct*>(manager, "WaitForElement", timeOut));
  }

  long Int(QUAVobjectStruct* object, const char* property) {
    // An unlikely start value, so that a getter which writes nothing is not mistaken for one that
    // answers 0.
    long value = -12345;
    EXPECT_TRUE(vqhost::GetInteger(object, property, &value)) << property;
    return value;
  }
  bool Bool(QUAVobjectStruct* object, const char* property) {
    bool value = false;
    EXPECT_TRUE(vqhost::GetBoolean(object, property, &value)) << property;
    return value;
  }
  std::string Text(QUAVobjectStruct* object, const char* property) {
    string value;
    EXPECT_TRUE(vqhost::GetString(object, property, &value)) << property;
    return value.CString();
  }
  // The property getter also hands over a reference, which is why its result is held like a
  // method's.
  QUAVobjectStruct* Object(QUAVobjectStruct* object, const char* property) {
    QUAVobjectStruct* value = nullptr;
    EXPECT_TRUE(vqhost::GetObject(object, property, &value)) << property;
    return Hold(value);
  }
  long Value(QUAVobjectStruct* element) { return Int(element, "Value"); }

  static std::vector<std::string> Output() { return StandIn::DebugOutput(); }
  // Whole lines are compared, so "CreateDevice 1" does not count "CreateDevice 10".
  static int Count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }
  static int CountCalls(const std::string& call) { return Count(StandIn::Calls(), call); }

  static vqhost::Plugin* sPlugin;
  std::vector<QUAVobjectStruct*> mHeld;
  StandIn::Counts mBefore{};
  long mLiveBefore = 0;
};

// Inline, so that the several test files including this header share one definition.
inline vqhost::Plugin* JoyvaneTest::sPlugin = nullptr;

}  // namespace joytest
