// Listing devices and elements, the state layouts handed to DirectInput, reading values, and
// what each DirectInput failure leaves behind.
#include "tests/joyvane/JoyvaneFixture.h"

namespace joytest {
namespace {

using Devices = JoyvaneTest;

// Seven objects go in and five come out. The hat and the axis of unknown type are dropped, and the
// others keep the order in which they were added, so element indexes have no gaps.
TEST_F(Devices, EnumerationKeepsAxesSlidersButtonsAndKeys) {
  StandIn::AddDevice(Device("Stick", 0, DI8DEVTYPE_JOYSTICK,
                            {Axis(GUID_XAxis, 0, "X"), Hat(0, "Hat"), Axis(GUID_RzAxis, 5, "Rudder"),
                             Axis(GUID_Slider, 6, "Throttle"), Button(0, "Trigger"),
                             {GUID_Unknown, DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(7), "Mystery", 0}, Button(1, "Thumb")}));
  int detached = StandIn::AddDevice(Device("Unplugged", 1, DI8DEVTYPE_GAMEPAD, {Button(0, "A")}));
  // Being detached takes the device out of the list altogether, so "Keys", added third, is found
  // at index 1.
  StandIn::SetAttached(detached, false);
  StandIn::AddDevice(Device("Keys", 2, DI8DEVTYPE_KEYBOARD, {Key(0, "Esc"), Key(1, "Space")}));

  QUAVobjectStruct* manager = NewManager();
  ASSERT_EQ(DeviceCount(manager), 2);
  const struct {
    const char* name;
    std::vector<std::string> elements;
  } expected[] = {
      {"Stick", {"X", "Rudder", "Throttle", "Trigger", "Thumb"}},
      {"Keys", {"Esc", "Space"}},
  };
  for (int d = 0; d < 2; d++) {
    QUAVobjectStruct* device = DeviceAt(manager, d);
    EXPECT_EQ(Text(device, "Name"), expected[d].name);
    EXPECT_EQ(Int(device, "Index"), d);
    ASSERT_EQ(Int(device, "ElementCount"), static_cast<long>(expected[d].elements.size()));
    for (size_t e = 0; e < expected[d].elements.size(); e++) {
      QUAVobjectStruct* element = ElementAt(device, static_cast<int32_t>(e));
      EXPECT_EQ(Text(element, "Name"), expected[d].elements[e]);
      // Compares pointers, not names: the element's Device property must give the very object that
      // the manager handed out.
      EXPECT_EQ(Object(element, "Device"), device) << "the same device object";
    }
  }
  // The call log names a device by the number AddDevice returned, and "Unplugged" is number 1
  // there. The same digit as a manager index would mean "Keys".
  EXPECT_EQ(CountCalls("CreateDevice 1"), 0) << "a detached device is not opened";

  const std::vector<StandIn::CreateCall> creates = StandIn::CreateCalls();
  // One create and one enumeration serve the whole test, however often DeviceCount and Device are
  // called above.
  ASSERT_EQ(creates.size(), 1u);
  EXPECT_EQ(creates[0].instance, StandIn::ProcessModule());
  EXPECT_EQ(creates[0].version, 0x0800u);
  EXPECT_TRUE(IsEqualGUID(creates[0].iid, IID_IDirectInput8A));
  EXPECT_FALSE(creates[0].outer);
  const std::vector<StandIn::EnumDevicesCall> enums = StandIn::EnumDevicesCalls();
  ASSERT_EQ(enums.size(), 1u);
  // Device class 0 asks for all kinds of device, so leaving out the unplugged one rests on the
  // attached-only flag.
  EXPECT_EQ(enums[0].deviceClass, 0u);
  EXPECT_EQ(enums[0].flags, DIEDFL_ATTACHEDONLY);
  EXPECT_TRUE(Output().empty());
}

// One device and the data format it must produce. The offsets leave hats out, so their number is
// also the expected ElementCount.
struct LayoutRow {
  const char* what;
  StandIn::DeviceSpec device;
  std::vector<DWORD> offsets;
  DWORD dataSize;
  DWORD flags;
};

// An axis takes four bytes and a button or key one, packed in enumeration order. The data size is
// the packed size rounded down to a multiple of four, plus four: 3 axes and 10 buttons pack into
// 22 bytes, giving 20 + 4 = 24, while 3 axes pack into 12, giving 16. It is thus a multiple of
// four and larger than the packed data, even for a device with no elements, which gets 4.
TEST_F(Devices, DataFormatPacksElementsAndAddsFourBytes) {
  // The last row shows that no padding is put in: after a one-byte button the axis starts at
  // offset 1. The mouse row carries a subtype in the second byte of its device type and must still
  // be recognised as a mouse, the one kind here that gets relative axes.
  const LayoutRow rows[] = {
      {"3 axes and 10 buttons", ThreeAxesTenButtons("Stick", 0),
       {0, 4, 8, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}, 24, DIDF_ABSAXIS},
      {"hats only", Device("Hats", 0, DI8DEVTYPE_JOYSTICK, {Hat(0, "Hat 0"), Hat(1, "Hat 1")}), {}, 4, DIDF_ABSAXIS},
      {"3 axes", Device("Axes", 0, DI8DEVTYPE_GAMEPAD,
                        {Axis(GUID_XAxis, 0, "X"), Axis(GUID_YAxis, 1, "Y"), Axis(GUID_ZAxis, 2, "Z")}),
       {0, 4, 8}, 16, DIDF_ABSAXIS},
      {"2 buttons", Device("Buttons", 0, DI8DEVTYPE_GAMEPAD, {Button(0, "A"), Button(1, "B")}), {0, 1}, 4,
       DIDF_ABSAXIS},
      {"mouse with a subtype", Device("Mouse", 0, DI8DEVTYPE_MOUSE | 0x0200,
                                      {RelativeAxis(GUID_XAxis, 0, "X"), RelativeAxis(GUID_YAxis, 1, "Y"),
                                       Button(0, "Left"), Button(1, "Right")}),
       {0, 4, 8, 9}, 12, DIDF_RELAXIS},
      {"keyboard", Device("Keyboard", 0, DI8DEVTYPE_KEYBOARD, {Key(0, "Esc"), Key(1, "1"), Key(2, "2")}), {0, 1, 2},
       4, DIDF_ABSAXIS},
      {"button before axis", Device("Odd", 0, DI8DEVTYPE_JOYSTICK, {Button(0, "Fire"), Axis(GUID_XAxis, 0, "X")}),
       {0, 1}, 8, DIDF_ABSAXIS},
  };
  for (const LayoutRow& row : rows) {
    SCOPED_TRACE(row.what);
    // Each row starts with an empty registry, so the device under test is the only one and has
    // manager index 0.
    ResetStandIn();
    int number = StandIn::AddDevice(row.device);
    QUAVobjectStruct* manager = NewManager();
    ASSERT_EQ(DeviceCount(manager), 1);
    EXPECT_EQ(Int(DeviceAt(manager, 0), "ElementCount"), static_cast<long>(row.offsets.size()));
    StandIn::DeviceView view = StandIn::ViewDevice(number);
    ASSERT_TRUE(view.formatSet);
    // These are the sizes of DIDATAFORMAT and DIOBJECTDATAFORMAT with four-byte pointers.
    // DirectInput checks both fields, so they must not grow with the pointer size of the build.
    EXPECT_EQ(view.formatSize, 24u);
    EXPECT_EQ(view.formatObjectSize, 16u);
    EXPECT_EQ(view.formatFlags, row.flags);
    EXPECT_EQ(view.formatDataSize, row.dataSize);
    ASSERT_EQ(view.formatObjects.size(), row.offsets.size());
    // Counts format entries while the loop walks all of the device's objects. It moves on only for
    // objects that are not hats, which keeps the two lists in step.
    size_t k = 0;
    for (const StandIn::ObjectSpec& o : row.device.objects) {
      if (IsEqualGUID(o.type, GUID_POV)) continue;
      const StandIn::FormatObject& f = view.formatObjects[k];
      EXPECT_EQ(f.dwOfs, row.offsets[k]) << o.name;
      EXPECT_EQ(f.dwType, o.dwType) << o.name;
      EXPECT_EQ(f.dwFlags, 0u);
      EXPECT_TRUE(f.hasGuid && IsEqualGUID(f.guid, o.type)) << o.name;
      k++;
    }
    EXPECT_EQ(view.cooperativeWindow, kWindow) << "the foreground window";
    // The value is DISCL_NONEXCLUSIVE (2) plus DISCL_BACKGROUND (8), so input can be read while
    // another window is in front.
    EXPECT_EQ(view.cooperativeFlags, 10u) << "non-exclusive, background";
    EXPECT_EQ(view.enumObjectsFlags, 0u);
    EXPECT_TRUE(view.deadZoneSet);
    // The sizes are those of DIPROPDWORD (20) and of the DIPROPHEADER inside it (16). With
    // DIPH_DEVICE the object field has to be 0, and the setting then covers the device as a whole.
    EXPECT_EQ(view.deadZoneHeader.dwSize, 20u);
    EXPECT_EQ(view.deadZoneHeader.dwHeaderSize, 16u);
    EXPECT_EQ(view.deadZoneHeader.dwObj, 0u);
    EXPECT_EQ(view.deadZoneHeader.dwHow, DIPH_DEVICE);
    // DirectInput measures the dead zone in ten-thousandths of the axis range, so 1000 is 10
    // percent.
    EXPECT_EQ(view.deadZone, 1000u);
    // The manager has to go before the next row: while it lives, a new one owns no devices and
    // DeviceCount would be 0.
    Release(manager);
  }
}

TEST_F(Devices, ValuesAreReadNowButtonsAs0Or128) {
  int stick = StandIn::AddDevice(ThreeAxesTenButtons("Stick", 0));
  StandIn::SetValue(stick, 0, 12345);
  QUAVobjectStruct* manager = NewManager();
  QUAVobjectStruct* device = DeviceAt(manager, 0);
  EXPECT_FALSE(Bool(device, "Connected")) << "no poll has succeeded yet";
  QUAVobjectStruct* x = ElementAt(device, 0);
  // Three axes come first, so Button 9 is element 3 + 9 = 12. SetValue below uses the same number
  // because this device has no hats to shift the count.
  QUAVobjectStruct* button9 = ElementAt(device, 12);

  // Opening the device has logged calls of its own; clearing them leaves just those of the first
  // read.
  StandIn::ClearCalls();
  EXPECT_EQ(Value(x), 12345);
  // The first Poll comes before any Acquire. The read then acquires, polls again and only after
  // that fetches the state.
  const std::vector<std::string> firstRead{"Poll 0", "Acquire 0", "Poll 0", "GetDeviceState 0"};
  EXPECT_EQ(StandIn::Calls(), firstRead);
  EXPECT_TRUE(Bool(device, "Connected"));

  EXPECT_EQ(Value(button9), 0);
  StandIn::SetValue(stick, 12, 1);
  EXPECT_EQ(Value(button9), 128);
  // The lowest 16-bit value must come back with its sign, which shows that the four axis bytes are
  // read as a signed number.
  StandIn::SetValue(stick, 0, -32768);
  EXPECT_EQ(Value(x), -32768);
  StandIn::SetValue(stick, 12, 0);
  EXPECT_EQ(Value(button9), 0);
  EXPECT_TRUE(Output().empty());
}

// Reads alternate between a 4-byte and a 304-byte state. A buffer sized for the first device read,
// or for one fixed layout, would fail on the large one.
TEST_F(Devices, StateBufferFitsEachDeviceRead) {
  // The keyboard's state (300 keys: 304 bytes) is larger than any other device's in this process.
  std::vector<StandIn::ObjectSpec> keys;
  for (int i = 0; i < 300; i++) keys.push_back(Key(i, "Key"));
  int small = StandIn::AddDevice(Device("Small", 0, DI8DEVTYPE_GAMEPAD, {Button(0, "A")}));
  int large = StandIn::AddDevice(Device("Large", 1, DI8DEVTYPE_KEYBOARD, keys));
  StandIn::SetValue(small, 0, 1);
  StandIn::SetValue(large, 299, 1);
  // A key in the middle and one at the very end are down, so both a wrong offset and a state cut
  // short would show.
  StandIn::SetValue(large, 150, 1);
  QUAVobjectStruct* manager = NewManager();
  QUAVobjectStruct* a = ElementAt(DeviceAt(manager, 0), 0);
  QUAVobjectStruct* lastKey = ElementAt(DeviceAt(manager, 1), 299);
  QUAVobjectStruct* middleKey = ElementAt(DeviceAt(manager, 1), 150);
  EXPECT_EQ(StandIn::ViewDevice(large).formatDataSize, 304u);
  EXPECT_EQ(Value(a), 128);         // a 4-byte state first
  EXPECT_EQ(Value(lastKey), 128);   // then the 304-byte state, its last key used
  EXPECT_EQ(Value(middleKey), 128);
  // Key 298 is up while its neighbour 299 is down, so an offset wrong by one would read 128 here.
  EXPECT_EQ(Value(ElementAt(DeviceAt(manager, 1), 298)), 0);
  // Going back to the small device after the large one must still give its own state, not bytes
  // left over from the keyboard.
  EXPECT_EQ(Value(a), 128);
}

// Valid indexes run from 0 to count - 1. Both ends are tried, for devices and for elements, and
// nil must come back without anything being raised, which TearDown checks.
TEST_F(Devices, OutOfRangeGivesNilAndEachResultIsLockedForTheCaller) {
  StandIn::AddDevice(Device("Pad", 0, DI8DEVTYPE_GAMEPAD, {Button(0, "A"), Button(1, "B")}));
  QUAVobjectStruct* manager = NewManager();
  ASSERT_EQ(DeviceCount(manager), 1);
  EXPECT_EQ(DeviceAt(manager, -1), nullptr);
  EXPECT_EQ(DeviceAt(manager, 1), nullptr);
  QUAVobjectStruct* device = DeviceAt(manager, 0);
  // Taken after the first DeviceAt, so the second call must return the same object with exactly
  // one more reference, which the caller has to unlock.
  unsigned long references = vqhost::ReferenceCount(device);
  EXPECT_EQ(DeviceAt(manager, 0), device);
  EXPECT_EQ(vqhost::ReferenceCount(device), references + 1);

  EXPECT_EQ(ElementAt(device, -1), nullptr);
  EXPECT_EQ(ElementAt(device, 2), nullptr);
  EXPECT_EQ(Int(device, "ElementCount"), 2) << "the list is unchanged";
  QUAVobjectStruct* b = ElementAt(device, 1);
  references = vqhost::ReferenceCount(b);
  EXPECT_EQ(ElementAt(device, 1), b);
  EXPECT_EQ(vqhost::ReferenceCount(b), references + 1);
  EXPECT_EQ(Object(b, "Device"), device);
  // Ours come from two DeviceAt calls and one read of the Device property. The elements add none,
  // so an element does not keep its device alive.
  EXPECT_EQ(vqhost::ReferenceCount(device), 4u) << "the array's, and three of ours";
}

// The first living manager holds the device list. A later one stays empty for its whole life, and
// only when the owner goes can a newly made manager list devices again.
TEST_F(Devices, OneManagerAtATimeOwnsTheDevices) {
  StandIn::AddDevice(Device("Pad", 0, DI8DEVTYPE_GAMEPAD, {Button(0, "A")}));
  int later = StandIn::AddDevice(Device("Later", 1, DI8DEVTYPE_GAMEPAD, {Button(0, "A")}));
  // Detached while the first manager lists its devices and attached before the second is made, so
  // a second enumeration would show up as a larger count.
  StandIn::SetAttached(later, false);
  QUAVobjectStruct* first = NewManager();
  EXPECT_EQ(DeviceCount(first), 1);
  StandIn::SetAttached(later, true);
  QUAVobjectStruct* second = NewManager();
  EXPECT_EQ(DeviceCount(second), 0);
  EXPECT_EQ(DeviceAt(second, 0), nullptr);
  EXPECT_EQ(StandIn::CreateCalls().size(), 1u) << "the second manager enumerates nothing";

  // Releasing a manager that owns nothing must not free the place held by the first; the third
  // manager proves it by being empty too.
  Release(second);
  QUAVobjectStruct* third = NewManager();
  EXPECT_EQ(DeviceCount(third), 0) << "the first still lives";
  Release(third);
  Release(first);
  QUAVobjectStruct* fourth = NewManager();
  EXPECT_EQ(DeviceCount(fourth), 2) << "enumerates again, and sees the device attached since";
  EXPECT_EQ(Text(DeviceAt(fourth, 1), "Name"), "Later");
  // The fourth manager creates a DirectInput object of its own instead of taking over the first
  // manager's.
  EXPECT_EQ(StandIn::CreateCalls().size(), 2u);
}

// A script can keep devices and elements after dropping the manager. The test holds its own
// references, so the objects live on while the data behind them is gone, and each property has to
// cope with that.
TEST_F(Devices, ObjectsKeptPastTheirManagerAnswerNeutrally) {
  int pad = StandIn::AddDevice(Device("Pad", 0, DI8DEVTYPE_GAMEPAD, {Axis(GUID_XAxis, 0, "X", 77), Button(0, "A")}));
  StandIn::AddDevice(Device("Second", 1, DI8DEVTYPE_GAMEPAD, {Button(0, "A")}));
  QUAVobjectStruct* manager = NewManager();
  QUAVobjectStruct* device = DeviceAt(manager, 0);
  QUAVobjectStruct* x = ElementAt(device, 0);
  QUAVobjectStruct* secondsButton = ElementAt(DeviceAt(manager, 1), 0);
  // A real value before the release, so that the 0 afterwards can only come from the missing
  // manager.
  EXPECT_EQ(Value(x), 77);
  Release(manager);

  EXPECT_EQ(Int(device, "Index"), 0);
  EXPECT_EQ(Text(device, "Name"), "");
  EXPECT_FALSE(Bool(device, "Connected"));
  EXPECT_EQ(Int(device, "ElementCount"), 0);
  EXPECT_EQ(ElementAt(device, 0), nullptr);
  StandIn::ClearCalls();
  EXPECT_EQ(Value(x), 0) << "its device is gone";
  // The 0 has to be given without touching DirectInput, since the interface it would call has been
  // released.
  EXPECT_TRUE(StandIn::Calls().empty());
  // Unlike the device's name, the element's name outlives the manager.
  EXPECT_EQ(Text(x, "Name"), "X");
  EXPECT_EQ(Object(x, "Device"), nullptr) << "no current manager";
  EXPECT_EQ(StandIn::ViewDevice(pad).references, 0) << "its interface was released";

  // With number 1 detached, the next manager's array has one entry, at index 0. The old element
  // still stands for device index 1 and is looked up in the current array, so the index must be
  // checked against the new count.
  StandIn::SetAttached(1, false);
  QUAVobjectStruct* next = NewManager();
  ASSERT_EQ(DeviceCount(next), 1);
  EXPECT_EQ(Object(secondsButton, "Device"), nullptr) << "device index 1 is outside the new array";
}

// Every failure DirectInput can report while a manager lists its devices: the exact line on the
// debugger output, and what is left.
struct OpeningFailure {
  // The DirectInput call made to fail. The rows go from least left to most: the first two leave no
  // device, the next three a named device without elements, then come elements that read 0, and at
  // last a device that works.
  StandIn::Method method;
  // Handed to Fail as its last argument. It is 0 in each row, so the call fails before it has
  // delivered anything.
  int after;
  const char* line;
  long devices;
  long elements;   // of the one device
  // False for a failed data format, although both elements are listed, and true for a failed dead
  // zone, which costs only the setting.
  bool readable;   // its X axis reads its value
};

TEST_F(Devices, EachOpeningFailureIsReportedAndLeavesNeutralResults) {
  const OpeningFailure rows[] = {
      {StandIn::Method::DirectInput8Create, 0,
       "Unable to create the DirectInput object  Failure string is: 0x80004005\n", 0, 0, false},
      {StandIn::Method::EnumDevices, 0, "Unable to enumerate devices  Failure string is: 0x80004005\n", 0, 0, false},
      {StandIn::Method::CreateDevice, 0, "Could not create the device  Failure string is: 0x80004005\n", 1, 0, false},
      {StandIn::Method::SetCooperativeLevel, 0,
       "Could not set the cooperative level for the device  Failure string is: 0x80004005\n", 1, 0, false},
      {StandIn::Method::EnumObjects, 0, "Could not enumerate the objects on the device  Failure string is: 0x80004005\n",
       1, 0, false},
      {StandIn::Method::SetDataFormat, 0, "Could not set the format for the device  Failure string is: 0x80004005\n", 1,
       2, false},
      {StandIn::Method::SetProperty, 0, "Could not set the dead zone for the device  Failure string is: 0x80004005\n", 1,
       2, true},
  };
  for (const OpeningFailure& row : rows) {
    SCOPED_TRACE(row.line);
    ResetStandIn();
    StandIn::AddDevice(Device("Pad", 0, DI8DEVTYPE_GAMEPAD, {Axis(GUID_XAxis, 0, "X", 300), Button(0, "A")}));
    StandIn::Fail(row.method, kFailure, StandIn::kAnyDevice, row.after);
    QUAVobjectStruct* manager = NewManager();
    // Comparing the whole list also proves that one failure gives one line, with no follow-up
    // messages from later steps.
    EXPECT_EQ(Output(), std::vector<std::string>{row.line});
    // The injected failure must have been used up; otherwise the row never reached the call it is
    // about.
    EXPECT_EQ(StandIn::PendingFailures(), 0);
    ASSERT_EQ(DeviceCount(manager), row.devices);
    if (row.devices) {
      QUAVobjectStruct* device = DeviceAt(manager, 0);
      EXPECT_EQ(Text(device, "Name"), "Pad") << "listed all the same";
      EXPECT_EQ(Int(device, "ElementCount"), row.elements);
      if (row.elements) {
        EXPECT_EQ(Value(ElementAt(device, 0)), row.readable ? 300 : 0);
      }
    }
    Release(manager);
  }
}

TEST_F(Devices, EnumObjectsFailingPartWayLeavesElementsThatReadZeroWithoutAStateRead) {
  StandIn::AddDevice(ThreeAxesTenButtons("Stick", 0));
  // The last argument lets two objects through before the failure, so the X and Y axes are kept,
  // while the Z axis and the buttons are missing.
  StandIn::Fail(StandIn::Method::EnumObjects, kFailure, 0, 2);
  QUAVobjectStruct* manager = NewManager();
  QUAVobjectStruct* device = DeviceAt(manager, 0);
  ASSERT_EQ(Int(device, "ElementCount"), 2);
  EXPECT_EQ(Text(ElementAt(device, 1), "Name"), "Y Axis");
  StandIn::ClearCalls();
  EXPECT_EQ(Value(ElementAt(device, 0)), 0);
  EXPECT_EQ(Value(ElementAt(device, 1)), 0);
  EXPECT_TRUE(StandIn::Calls().empty()) << "no poll, no state read";
  // Without a data format there is no layout to read by, so the elements listed so far have to
  // answer 0 by themselves.
  EXPECT_FALSE(StandIn::ViewDevice(0).formatSet);
}

// Acquiring before a read, answered in each way DirectInput can.
struct AcquireRow {
  const char* what;
  // Each entry makes one call of that method fail. Two lost inputs therefore mean that the third
  // Acquire succeeds.
  std::vector<std::pair<StandIn::Method, HRESULT>> injected;
  // What the one read under these failures gives: 4660 is 0x1234, the axis value set below, and 0
  // means that the read gave up.
  long value;
  std::vector<std::string> output;
};

TEST_F(Devices, AcquireBeforeEachRead) {
  const std::string generic = "Failed to acquire the device.  Failure string is: 0x80004005\n";
  // Forty failures in a row outlast the retries: the read has to give up before they run out, or
  // it would return 0x1234. The test does not fix the exact number of tries.
  std::vector<std::pair<StandIn::Method, HRESULT>> lostForever(40, {StandIn::Method::Acquire, DIERR_INPUTLOST});
  // Here Acquire itself succeeds and Poll keeps failing. The line is still the acquire message,
  // carrying the code that Poll returned.
  std::vector<std::pair<StandIn::Method, HRESULT>> pollFailsForever(40, {StandIn::Method::Poll, kFailure});
  // Another application having priority is the one failure that gives 0 without a line in the
  // output; the others that end in 0 report exactly once.
  const AcquireRow rows[] = {
      {"another application has priority", {{StandIn::Method::Acquire, DIERR_OTHERAPPHASPRIO}}, 0, {}},
      {"input lost, then regained",
       {{StandIn::Method::Acquire, DIERR_INPUTLOST}, {StandIn::Method::Acquire, DIERR_INPUTLOST}}, 4660, {}},
      {"acquire fails", {{StandIn::Method::Acquire, kFailure}}, 0, {generic}},
      {"input lost for good", lostForever, 0, {"Failed to acquire the device.  Failure string is: 0x8007001E\n"}},
      {"poll fails after every acquire", pollFailsForever, 0, {generic}},
      {"state read fails",
       {{StandIn::Method::GetDeviceState, kFailure}},
       0,
       {"Unable to get the device state.  Failure string is: 0x80004005\n"}},
  };
  for (const AcquireRow& row : rows) {
    SCOPED_TRACE(row.what);
    ResetStandIn();
    StandIn::AddDevice(Device("Pad", 0, DI8DEVTYPE_GAMEPAD, {Axis(GUID_XAxis, 0, "X", 0x1234)}));
    QUAVobjectStruct* manager = NewManager();
    QUAVobjectStruct* x = ElementAt(DeviceAt(manager, 0), 0);
    // Injected only after the device has been opened, so the failures hit the read and not the
    // enumeration.
    for (const auto& injection : row.injected) StandIn::Fail(injection.first, injection.second, 0);
    EXPECT_EQ(Value(x), row.value);
    EXPECT_EQ(Output(), row.output);
    // Failures that the read did not use up would otherwise hit the next one, which has to show
    // that giving up once leaves the device usable.
    StandIn::ClearFailures();
    EXPECT_EQ(Value(x), 0x1234) << "the next read gets through";
    Release(manager);
  }
}

}  // namespace
}  // namespace joytest
