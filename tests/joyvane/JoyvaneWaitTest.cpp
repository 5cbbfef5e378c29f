// JoyvaneManager.WaitForElement: which element wins, how long it waits, what it does with the
// thread's messages and with failures while arming and disarming.
#include <math.h>

#include "tests/joyvane/JoyvaneFixture.h"

namespace joytest {
namespace {

using Waiting = JoyvaneTest;

// X axis, then Button 0 and Button 1.
StandIn::DeviceSpec Pad(const char* name, int n) {
  // The order of this list is the element order the tests rely on: kX, kButton0 and kButton1 index
  // it, and the "i = 0", "i = 1" and "i = 2" lines of the output follow it.
  return Device(name, n, DI8DEVTYPE_GAMEPAD, {Axis(GUID_XAxis, 0, "X"), Button(0, "Button 0"), Button(1, "Button 1")});
}

constexpr int kX = 0;
constexpr int kButton0 = 1;
constexpr int kButton1 = 2;

// A change is measured as a share of the element's range, so an axis and a button can be compared.
// A full axis move of 65535 counts as 1.0, which puts the limit of 0.15 at 9830.25: 9830 stays
// under it and 9831 passes. A pressed button reads 128 and counts as 0.5, so it beats a small axis
// move and loses to a full one.
struct ChoiceRow {
  const char* what;
  LONG x;         // the axis moves from 0 to this
  bool button0;   // pressed at the same moment
  bool button1;
  const char* chosen;   // nil: nothing changed by more than 0.15 of its range
};

TEST_F(Waiting, ChoosesTheElementThatChangedMost) {
  const ChoiceRow rows[] = {
      {"a button press (0.5) over an axis move of 9830", 9830, true, false, "Button 0"},
      {"an axis move of 9830 is not above 0.15", 9830, false, false, nullptr},
      {"9831 is", 9831, false, false, "X"},
      {"downwards as well", -9831, false, false, "X"},
      {"a full axis move (1.0) over a button press", 65535, true, false, "X"},
      {"two equal changes: the earlier element", 0, true, true, "Button 0"},
  };
  for (const ChoiceRow& row : rows) {
    SCOPED_TRACE(row.what);
    ResetStandIn();
    int pad = StandIn::AddDevice(Pad("Pad", 0));
    QUAVobjectStruct* manager = NewManager();
    // The three values change in one callback at one clock time, so the comparison has them all
    // before it and must choose. Changes at separate times could end the wait on the first of
    // them. The lambda holds copies of pad and row.
    StandIn::At(kStartClock + 40, [=] {
      StandIn::SetValue(pad, kX, row.x);
      StandIn::SetValue(pad, kButton0, row.button0);
      StandIn::SetValue(pad, kButton1, row.button1);
    });
    QUAVobjectStruct* element = Wait(manager, 0.5f);
    const std::vector<std::string> output = Output();
    ASSERT_FALSE(output.empty());
    if (row.chosen) {
      ASSERT_NE(element, nullptr);
      EXPECT_EQ(Text(element, "Name"), row.chosen);
      EXPECT_EQ(Int(Object(element, "Device"), "Index"), 0);
      // Compared whole: the wait must end on the first signal, and unchanged elements are listed
      // too. The first row gives 0 to 9830, 0 to 128 and 0 to 0.
      const std::vector<std::string> expected{
          "We got some input from device #0",
          "i = 0, Old value: 0, New value: " + std::to_string(row.x),
          std::string("i = 1, Old value: 0, New value: ") + (row.button0 ? "128" : "0"),
          std::string("i = 2, Old value: 0, New value: ") + (row.button1 ? "128" : "0"),
      };
      EXPECT_EQ(output, expected);
    } else {
      EXPECT_EQ(element, nullptr);
      EXPECT_EQ(output[0], "We got some input from device #0");
      EXPECT_EQ(output[4], "Couldn't find an element that changed.  False alarm!");
      EXPECT_EQ(output.back(), "Couldn't find an element that changed.  False alarm!");
      // 0.5 seconds is 30 ticks of 16 ms, so 480 ms. A false alarm must not cut that short.
      EXPECT_GE(StandIn::Clock() - kStartClock, 480u) << "went on waiting to the deadline";
    }
    Release(manager);
  }
}

TEST_F(Waiting, OneSharedWaitPerPassCoversEveryDevice) {
  StandIn::AddDevice(Pad("Zero", 0));
  StandIn::AddDevice(Pad("One", 1));
  int two = StandIn::AddDevice(Pad("Two", 2));
  QUAVobjectStruct* manager = NewManager();
  // Only the last device changes, so the element must be traced back to the handle that was
  // signalled and not to device 0, whose turn runs the wait.
  StandIn::ValueAt(kStartClock + 30, two, kButton1, 1);
  QUAVobjectStruct* element = Wait(manager, 2.0f);
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(Text(element, "Name"), "Button 1");
  EXPECT_EQ(Text(Object(element, "Device"), "Name"), "Two");
  EXPECT_EQ(Int(Object(element, "Device"), "Index"), 2);
  const std::vector<StandIn::WaitCall> waits = StandIn::WaitCalls();
  ASSERT_EQ(waits.size(), 1u) << "devices 1 and 2 only compare themselves with device 0's wait";
  // One wait takes the handles of all three devices in device order and returns as soon as one is
  // signalled. Result 2 is WAIT_OBJECT_0 + 2, the third handle, hence device "Two".
  EXPECT_EQ(waits[0].count, 3u);
  EXPECT_EQ(waits[0].waitAll, FALSE);
  EXPECT_EQ(waits[0].milliseconds, 100u);
  EXPECT_EQ(waits[0].wakeMask, 0xFFu);
  EXPECT_EQ(waits[0].result, 2u);
  // An auto-reset event is cleared by the wait it satisfies, so one change cannot end a second
  // wait.
  for (const StandIn::EventCall& e : StandIn::EventCalls()) {
    EXPECT_FALSE(e.attributes);
    EXPECT_EQ(e.manualReset, FALSE) << "auto-reset";
    EXPECT_EQ(e.initialState, FALSE);
    EXPECT_FALSE(e.named);
  }
  EXPECT_EQ(StandIn::EventCalls().size(), 3u);
  // Disarming has to unacquire a device before it clears the event, because an acquired device
  // refuses a change of its notification.
  for (int d = 0; d < 3; d++) {
    StandIn::DeviceView view = StandIn::ViewDevice(d);
    EXPECT_FALSE(view.acquired) << "a shared wait leaves every device unacquired";
    EXPECT_EQ(view.event, nullptr);
  }
}

struct TimeOutRow {
  float timeOut;
  DWORD ticks;
  int tickCountCalls;   // the start, then one after each pass; each call moves the clock 1 ms
};

// Both readings are shifted down to 28 bits before they are subtracted, so a difference across the
// wrap carries stray high bits. From 0xFFFFFF00, 1920 ms later the clock reads 0x680: 0x68 -
// 0x0FFFFFF0 is 0xF0000078, and the mask leaves 0x78, which is 120.
constexpr DWORD kTickMask = 0x0FFFFFFF;   // the tick count is 28 bits wide

// Sixty ticks stand for one second although they last 960 ms, so a time-out of 2.0 is 120 ticks,
// or 1920 ms.
TEST_F(Waiting, TimeOutsInTicksOf16Milliseconds) {
  // 0.0 and -5.0 wait as long as 0.1 does, 6 ticks or 96 ms. The first call reads the start, so
  // the 97th is the one that reads start + 96. NaN is not raised to that minimum: it ends after
  // one pass, with two calls and no tick gone.
  const TimeOutRow rows[] = {{0.0f, 6, 97}, {-5.0f, 6, 97}, {0.1f, 6, 97}, {2.0f, 120, 1921}, {NAN, 0, 2}};
  // From 0xFFFFFF00 the wrap is 256 ms away, so it is the 2.0 row that crosses it.
  for (DWORD start : {kStartClock, 0xFFFFFF00u}) {   // the second runs across the wrap of the tick count
    for (const TimeOutRow& row : rows) {
      SCOPED_TRACE(std::to_string(row.timeOut) + " from " + std::to_string(start));
      ResetStandIn();
      QUAVobjectStruct* manager = NewManager();   // no devices: it only watches the clock
      EXPECT_EQ(DeviceCount(manager), 0);
      // Set once the manager exists, so that clock readings made while creating it count neither
      // as time nor as calls.
      StandIn::SetClock(start);
      int callsBefore = StandIn::TickCountCalls();
      EXPECT_EQ(Wait(manager, row.timeOut), nullptr);
      EXPECT_EQ(((StandIn::LastTickCount() >> 4) - (start >> 4)) & kTickMask, row.ticks);
      EXPECT_EQ(StandIn::TickCountCalls() - callsBefore, row.tickCountCalls);
      Release(manager);
    }
  }
}

// A deadline is looked at between waits, so the end can come late by up to one wait. From
// 0xFFFFFF00 a pass costs 100 ms plus 1 ms for the clock reading: 19 passes end at 1919 ms, tick
// 119, which is too early, and the 20th at 2020 ms, tick 126.
TEST_F(Waiting, PassesOf100MillisecondsUntilTheDeadline) {
  for (DWORD start : {kStartClock, 0xFFFFFF00u}) {
    SCOPED_TRACE(start);
    ResetStandIn();
    StandIn::AddDevice(Pad("Pad", 0));
    QUAVobjectStruct* manager = NewManager();
    StandIn::SetClock(start);
    EXPECT_EQ(Wait(manager, 2.0f), nullptr);
    DWORD ticks = ((StandIn::LastTickCount() >> 4) - (start >> 4)) & kTickMask;
    EXPECT_GE(ticks, 120u) << "not early";
    EXPECT_LT(ticks, 120u + 8u) << "within one pass after the deadline";
    const std::vector<StandIn::WaitCall> waits = StandIn::WaitCalls();
    EXPECT_EQ(waits.size(), 20u);
    for (const StandIn::WaitCall& w : waits) EXPECT_EQ(w.result, WAIT_TIMEOUT);
    const std::vector<std::string> pass{"We timed out", "Couldn't find an element that changed.  False alarm!"};
    const std::vector<std::string> output = Output();
    // Twenty passes of two lines each. The first pair is compared below as a sample.
    ASSERT_EQ(output.size(), 40u);
    EXPECT_EQ(std::vector<std::string>(output.begin(), output.begin() + 2), pass);
    Release(manager);
  }
}

// 1.0e30 seconds is far more than 28 bits of ticks can hold, and converting so large a float to an
// integer is undefined in C++, so the time-out has to be bounded first. The press comes after 5
// seconds, about fifty passes in; a time-out that had collapsed to a small number would return nil
// before it.
TEST_F(Waiting, ATimeOutPastTheTickRangeStillWaitsForInput) {
  int pad = StandIn::AddDevice(Pad("Pad", 0));
  QUAVobjectStruct* manager = NewManager();
  StandIn::ValueAt(kStartClock + 5000, pad, kButton0, 1);
  QUAVobjectStruct* element = Wait(manager, 1.0e30f);
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(Text(element, "Name"), "Button 0");
}

// NaN compares false with every number, so a lower limit written as a plain comparison does not
// catch it. With a device present the one pass still makes its full shared wait.
TEST_F(Waiting, NaNTimeOutMakesOnePass) {
  StandIn::AddDevice(Pad("Pad", 0));
  QUAVobjectStruct* manager = NewManager();
  EXPECT_EQ(Wait(manager, NAN), nullptr);
  EXPECT_EQ(StandIn::WaitCalls().size(), 1u);
}

TEST_F(Waiting, MessagesAreDispatchedDuringTheWait) {
  int pad = StandIn::AddDevice(Pad("Pad", 0));
  QUAVobjectStruct* manager = NewManager();
  std::vector<DWORD> handledAt;
  // The handler notes the clock, which shows below that the message was handled at the moment it
  // arrived and not after the wait.
  StandIn::SetWindowProc(kWindow, [&](const MSG& msg) {
    if (msg.message == 0x0400) handledAt.push_back(StandIn::Clock());
    return LRESULT(0);
  });
  StandIn::PostAt(kStartClock + 30, kWindow, 0x0400, 1, 2);
  StandIn::ValueAt(kStartClock + 90, pad, kButton0, 1);
  QUAVobjectStruct* element = Wait(manager, 2.0f);
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(Text(element, "Name"), "Button 0");
  EXPECT_EQ(handledAt, std::vector<DWORD>{kStartClock + 30});
  EXPECT_EQ(StandIn::TranslatedCount(), 1);
  // The message lines come first, then a poll, then the second wait finds the press. Neither a
  // time-out nor a false alarm may appear between them.
  const std::vector<std::string> expected{
      "Start processing messages",
      "Done processing messages",
      "Polling the device at the end of the big loop",
      "Done polling the device at the end of the big loop",
      "We got some input from device #0",
      "i = 0, Old value: 0, New value: 0",
      "i = 1, Old value: 0, New value: 128",
      "i = 2, Old value: 0, New value: 0",
  };
  EXPECT_EQ(Output(), expected);
  const std::vector<StandIn::WaitCall> waits = StandIn::WaitCalls();
  ASSERT_EQ(waits.size(), 2u);
  // With one handle in the wait, result 0 would be the device and 1, the handle count, means a
  // message.
  EXPECT_EQ(waits[0].result, 1u) << "a message is waiting";
  EXPECT_EQ(waits[1].milliseconds, 100u) << "the wait starts again in full";
}

// Peeking takes the quit message off the queue, so it has to be posted back with the same window
// and parameters, or the host would never learn that it should end. WM_QUIT carries the exit code
// in wParam, here 7.
TEST_F(Waiting, QuitIsPostedAgainAndEndsTheSharedWait) {
  StandIn::AddDevice(Pad("Pad", 0));
  QUAVobjectStruct* manager = NewManager();
  StandIn::PostAt(kStartClock + 30, kWindow, WM_QUIT, 7, 9);
  EXPECT_EQ(Wait(manager, 0.1f), nullptr);
  const std::vector<MSG> queue = StandIn::Queue();
  ASSERT_EQ(queue.size(), 1u) << "still there for the host";
  EXPECT_EQ(queue[0].message, WM_QUIT);
  EXPECT_EQ(queue[0].hwnd, kWindow);
  EXPECT_EQ(queue[0].wParam, 7u);
  EXPECT_EQ(queue[0].lParam, 9);
  const std::vector<std::string> output = Output();
  EXPECT_EQ(Count(output, "Done processing messages"), 0);
  EXPECT_EQ(Count(output, "We timed out"), 0);
  // The number of passes before the deadline is left open, so the calls are compared with the
  // number of waits: each wait peeks once, posts once and stops.
  int waits = static_cast<int>(StandIn::WaitCalls().size());
  EXPECT_GE(waits, 1);
  EXPECT_EQ(Count(StandIn::Calls(), "PostMessageA"), waits) << "once per shared wait, never twice in one";
  EXPECT_EQ(Count(StandIn::Calls(), "PeekMessageA"), waits);
}

TEST_F(Waiting, ADeviceThatWasNeverOpenedDoesNotSpoilTheWait) {
  StandIn::AddDevice(Pad("Broken", 0));
  int good = StandIn::AddDevice(Pad("Good", 1));
  // The last argument picks device 0, so the first device stays in the manager's list without
  // elements.
  StandIn::Fail(StandIn::Method::CreateDevice, kFailure, 0);
  QUAVobjectStruct* manager = NewManager();
  ASSERT_EQ(DeviceCount(manager), 2);
  QUAVobjectStruct* broken = DeviceAt(manager, 0);
  EXPECT_EQ(Int(broken, "ElementCount"), 0);
  // Drops what was written while the manager was made, so that Output()[0] below is the first line
  // of the wait.
  StandIn::ClearDebugOutput();
  StandIn::ValueAt(kStartClock + 20, good, kX, 40000);
  QUAVobjectStruct* element = Wait(manager, 1.0f);
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(Text(Object(element, "Device"), "Name"), "Good");
  const std::vector<StandIn::WaitCall> waits = StandIn::WaitCalls();
  ASSERT_EQ(waits.size(), 1u);
  // The broken device still takes its place among the handles. That keeps handle numbers equal to
  // device numbers, so result 1 is device 1.
  EXPECT_EQ(waits[0].count, 2u);
  EXPECT_EQ(waits[0].result, 1u);
  EXPECT_FALSE(Bool(broken, "Connected"));
  EXPECT_EQ(Output()[0], "We got some input from device #1");
}

TEST_F(Waiting, ArmingThatFailsPartWayLeavesNothingArmed) {
  for (int d = 0; d < 3; d++) StandIn::AddDevice(Pad("Pad", d));
  QUAVobjectStruct* manager = NewManager();
  StandIn::Fail(StandIn::Method::SetEventNotification, kFailure, 1);
  // Events may already be open once the manager exists, so the check is for a return to this count
  // and not for zero.
  int before = StandIn::GetCounts().openEvents;
  // The second clock reading is 200 ms after the first, at least 12 ticks and so past the minimum
  // of 6. That limits the call to one pass and makes the exact output below possible.
  StandIn::SetClockStep(200);   // the deadline passes after the first pass
  EXPECT_EQ(Wait(manager, 0.1f), nullptr);
  EXPECT_EQ(Output(), std::vector<std::string>{"Failure string(opening) is: 0x80004005\n"});
  EXPECT_EQ(StandIn::WaitCalls().size(), 0u);
  EXPECT_EQ(StandIn::GetCounts().openEvents, before);
  // Events were made for devices 0 and 1. The failure on device 1 stops the arming before device
  // 2, and both events are closed again.
  EXPECT_EQ(StandIn::EventCalls().size(), 2u);
  StandIn::DeviceView first = StandIn::ViewDevice(0);
  EXPECT_EQ(first.event, nullptr) << "the first device's notification is taken back";
  EXPECT_FALSE(first.acquired);
}

TEST_F(Waiting, ADisarmingFailureIsReportedAndTheOthersAreStillDisarmed) {
  StandIn::AddDevice(Pad("Zero", 0));
  int one = StandIn::AddDevice(Pad("One", 1));
  StandIn::AddDevice(Pad("Two", 2));
  QUAVobjectStruct* manager = NewManager();
  // Queued once the arming is done, so the device's next notification call, its disarming, fails.
  StandIn::At(kStartClock + 10, [] { StandIn::Fail(StandIn::Method::SetEventNotification, kFailure, 1); });
  StandIn::ValueAt(kStartClock + 20, one, kButton0, 1);
  QUAVobjectStruct* element = Wait(manager, 1.0f);
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(Text(Object(element, "Device"), "Name"), "One");
  const std::vector<std::string> output = Output();
  EXPECT_EQ(Count(output, "Failure string(closing) is: 0x80004005\n"), 1);
  // Devices 0 and 2 lie on either side of the failing one, so the disarming neither stops at the
  // failure nor undoes what came before it.
  EXPECT_EQ(StandIn::ViewDevice(0).event, nullptr);
  EXPECT_EQ(StandIn::ViewDevice(2).event, nullptr);
  // Zero shows that the injected failure was used up by the disarming and is not still queued.
  EXPECT_EQ(StandIn::PendingFailures(), 0);
}

// The platform's wait takes at most 63 handles beside the message queue: with 64 devices it fails
// at once. That ends the shared wait like a time-out, with nothing chosen and every device disarmed,
// even though a device did change.
TEST_F(Waiting, AWaitThatFailsEndsTheSharedWaitWithNothingArmed) {
  constexpr int kDevices = MAXIMUM_WAIT_OBJECTS;
  for (int d = 0; d < kDevices; d++) StandIn::AddDevice(Pad("Pad", d));
  QUAVobjectStruct* manager = NewManager();
  ASSERT_EQ(DeviceCount(manager), kDevices);
  // Device 0 changes, yet its index must not be read out of a failed wait: WAIT_FAILED is no
  // handle number.
  StandIn::ValueAt(kStartClock + 10, 0, kButton0, 1);
  int before = StandIn::GetCounts().openEvents;
  StandIn::SetClockStep(200);   // the deadline passes after the first pass
  EXPECT_EQ(Wait(manager, 0.1f), nullptr);
  EXPECT_EQ(Output(), (std::vector<std::string>{"Some other kind of error",
                                                "Couldn't find an element that changed.  False alarm!"}));
  const std::vector<StandIn::WaitCall> waits = StandIn::WaitCalls();
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_EQ(waits[0].count, DWORD(kDevices));
  EXPECT_EQ(waits[0].result, WAIT_FAILED);
  EXPECT_EQ(StandIn::GetCounts().openEvents, before);
  // A handle closed twice, or one that was never open, would raise this count.
  EXPECT_EQ(StandIn::GetCounts().badHandles, 0);
  for (int d = 0; d < kDevices; d++) {
    StandIn::DeviceView view = StandIn::ViewDevice(d);
    EXPECT_EQ(view.event, nullptr) << "device " << d;
    EXPECT_FALSE(view.acquired) << "device " << d;
  }
}

}  // namespace
}  // namespace joytest
