// The platform stand-in itself: the checks and effects the Joyvane tests rely on it for.
#include <gtest/gtest.h>

#include "plugins/joyvane/platform/StandIn.h"

namespace {

// The same GUID goes into the device record and into CreateDevice, which is how the two are
// matched.
const GUID kPadGuid = {0x11112222, 0x3333, 0x4444, {1, 2, 3, 4, 5, 6, 7, 8}};

// Each test gets a pad with one axis and one button, opened but with no data format set and not
// acquired. Tests that read state or wait for events do those two steps themselves, in that order.
class StandInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StandIn::Reset();
    StandIn::DeviceSpec pad{"Pad", kPadGuid, DI8DEVTYPE_GAMEPAD, true, {}};
    // The axis starts at -7, so a state read can show that the sign survives.
    pad.objects.push_back({GUID_XAxis, DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(0), "X", -7});
    pad.objects.push_back({GUID_Button, DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(0), "B0", 0});
    mPadNumber = StandIn::AddDevice(pad);
    ASSERT_EQ(DirectInput8Create(StandIn::ProcessModule(), 0x0800, IID_IDirectInput8A,
                                 reinterpret_cast<void**>(&mInput), nullptr),
              DI_OK);
    ASSERT_EQ(mInput->CreateDevice(kPadGuid, &mPad, nullptr), DI_OK);
    // The axis takes the 4 bytes at offset 0 and the button the single byte at offset 4. Type and
    // instance must match the objects added to the pad above.
    mObjects[0] = {&GUID_XAxis, 0, DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(0), 0};
    mObjects[1] = {&GUID_Button, 4, DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(0), 0};
    // 24 and 16 are the record sizes with 4-byte pointers. The data needs 5 bytes and is rounded
    // up to 8, a multiple of 4. The format points at mObjects, so that array has to live as long
    // as the format is in use.
    mFormat = {24, 16, DIDF_ABSAXIS, 8, 2, mObjects};
  }
  void TearDown() override {
    // TearDown also runs after an ASSERT has failed in SetUp, when either pointer can still be
    // null.
    if (mPad) mPad->Release();
    if (mInput) mInput->Release();
  }

  int mPadNumber = -1;
  IDirectInput8A* mInput = nullptr;
  IDirectInputDevice8A* mPad = nullptr;
  DIOBJECTDATAFORMAT mObjects[2];
  DIDATAFORMAT mFormat;
};

TEST_F(StandInTest, SetDataFormatChecksRecordSizesAndOffsets) {
  struct Case {
    const char* what;
    // A pointer to member lets each row spoil one field of an otherwise good format.
    DWORD DIDATAFORMAT::*field;
    DWORD value;
  };
  // Size 6 has room for the button but is not a multiple of 4. Size 4 is a multiple of 4, but the
  // button's offset 4 is already outside it.
  const Case cases[] = {
      {"format record size", &DIDATAFORMAT::dwSize, 20},
      {"object record size", &DIDATAFORMAT::dwObjSize, 12},
      {"data size not a multiple of 4", &DIDATAFORMAT::dwDataSize, 6},
      {"button past the data size", &DIDATAFORMAT::dwDataSize, 4},
      {"no axis mode", &DIDATAFORMAT::dwFlags, 0},
  };
  for (const Case& c : cases) {
    // A new copy per row, so that faults do not add up and hide which one was refused.
    DIDATAFORMAT bad = mFormat;
    bad.*c.field = c.value;
    EXPECT_EQ(mPad->SetDataFormat(&bad), DIERR_INVALIDPARAM) << c.what;
  }
  DIOBJECTDATAFORMAT wrongGuid[2] = {mObjects[0], mObjects[1]};
  // The type still asks for axis instance 0, which the pad reports as GUID_XAxis, so GUID and type
  // now disagree.
  wrongGuid[0].pguid = &GUID_YAxis;
  DIDATAFORMAT bad = mFormat;
  bad.rgodf = wrongGuid;
  EXPECT_EQ(mPad->SetDataFormat(&bad), DIERR_INVALIDPARAM) << "GUID of another object type";
  EXPECT_FALSE(StandIn::ViewDevice(mPadNumber).formatSet);

  // The good format comes last: it shows that the refusals were due to the spoiled fields and that
  // they left the device usable.
  ASSERT_EQ(mPad->SetDataFormat(&mFormat), DI_OK);
  StandIn::DeviceView view = StandIn::ViewDevice(mPadNumber);
  EXPECT_TRUE(view.formatSet);
  EXPECT_EQ(view.formatDataSize, 8u);
  ASSERT_EQ(view.formatObjects.size(), 2u);
  EXPECT_EQ(view.formatObjects[1].dwOfs, 4u);
}

TEST_F(StandInTest, DeviceStateHoldsEachValueAtItsOffset) {
  ASSERT_EQ(mPad->SetDataFormat(&mFormat), DI_OK);
  unsigned char state[8];
  // Setting the format is not enough; reading and polling are both refused until the device is
  // acquired.
  EXPECT_EQ(mPad->GetDeviceState(8, state), DIERR_NOTACQUIRED);
  EXPECT_EQ(mPad->Poll(), DIERR_NOTACQUIRED);
  ASSERT_EQ(mPad->Acquire(), DI_OK);
  // Acquiring twice is no error but answers S_FALSE, which differs from DI_OK, so callers that
  // compare with DI_OK must allow for it.
  EXPECT_EQ(mPad->Acquire(), S_FALSE);
  EXPECT_EQ(mPad->GetDeviceState(4, state), DIERR_INVALIDPARAM) << "a buffer smaller than the format";
  StandIn::SetValue(mPadNumber, 1, 1);
  // The filler shows whether bytes 5 to 7, which belong to no object, are written as 0 or left
  // alone.
  memset(state, 0xEE, sizeof state);
  ASSERT_EQ(mPad->GetDeviceState(8, state), DI_OK);
  // -7 is 0xFFFFFFF9, stored lowest byte first. The button was set to 1 and reads as 0x80.
  const unsigned char expected[8] = {0xF9, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0};
  EXPECT_EQ(memcmp(state, expected, 8), 0);
}

TEST_F(StandInTest, AcquiredDeviceSignalsItsEventOnAChange) {
  ASSERT_EQ(mPad->SetDataFormat(&mFormat), DI_OK);
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  ASSERT_EQ(mPad->SetEventNotification(event), DI_OK);
  // A real change, from -7 to 5, but an unacquired device signals nothing. The value is kept, so
  // setting 5 again after Acquire is no change.
  StandIn::SetValue(mPadNumber, 0, 5);
  EXPECT_FALSE(StandIn::IsSignalled(event)) << "not acquired";
  ASSERT_EQ(mPad->Acquire(), DI_OK);
  EXPECT_EQ(mPad->SetEventNotification(nullptr), DIERR_ACQUIRED);
  StandIn::SetValue(mPadNumber, 0, 5);
  EXPECT_FALSE(StandIn::IsSignalled(event)) << "no change";
  StandIn::SetValue(mPadNumber, 0, 6);
  EXPECT_TRUE(StandIn::IsSignalled(event));
  // The wait succeeds at once and consumes the signal, as an auto-reset event requires.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 100, QS_ALLINPUT), WAIT_OBJECT_0);
  EXPECT_FALSE(StandIn::IsSignalled(event)) << "auto-reset";
  // Unacquire comes first, because the event cannot be taken back while the device is acquired.
  mPad->Unacquire();
  mPad->SetEventNotification(nullptr);
  // The second close of the same handle must fail and be counted. The Joyvane tests read this
  // count to find handles closed twice.
  int bad = StandIn::GetCounts().badHandles;
  EXPECT_TRUE(CloseHandle(event));
  EXPECT_FALSE(CloseHandle(event));
  EXPECT_EQ(StandIn::GetCounts().badHandles, bad + 1);
}

TEST_F(StandInTest, WaitFollowsTheTimeline) {
  ASSERT_EQ(mPad->SetDataFormat(&mFormat), DI_OK);
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  ASSERT_EQ(mPad->SetEventNotification(event), DI_OK);
  ASSERT_EQ(mPad->Acquire(), DI_OK);
  HWND window = reinterpret_cast<HWND>(0x500);

  // Waits move the clock themselves: to their end when nothing happens, here 1100, or to the first
  // event that ends them, 1130 for the change and 1150 for the message.
  StandIn::SetClock(1000);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 100, QS_ALLINPUT), WAIT_TIMEOUT);
  EXPECT_EQ(StandIn::Clock(), 1100u);

  StandIn::ValueAt(1130, mPadNumber, 0, 77);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 100, QS_ALLINPUT), WAIT_OBJECT_0);
  EXPECT_EQ(StandIn::Clock(), 1130u);

  StandIn::PostAt(1150, window, 0x400, 1, 2);
  // One handle is waited for, so WAIT_OBJECT_0 + 1 reports the message queue. The message is not
  // peeked and stays queued, and still the next wait times out, because its mask of 0 leaves
  // messages out.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 100, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(StandIn::Clock(), 1150u);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 100, 0), WAIT_TIMEOUT) << "mask without messages";

  // A value that no CreateEventA call returned: the wait fails instead of timing out.
  HANDLE stale = reinterpret_cast<HANDLE>(0x7);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &stale, FALSE, 100, QS_ALLINPUT), WAIT_FAILED);
  mPad->Unacquire();
  mPad->SetEventNotification(nullptr);
  CloseHandle(event);
}

TEST_F(StandInTest, TickCountAdvancesPerCallAndWraps) {
  StandIn::SetClock(0xFFFFFFFE);
  StandIn::SetClockStep(1);
  // The call returns the clock first and advances it afterwards, so the first reading is the value
  // that was set and the third has wrapped to 0.
  EXPECT_EQ(GetTickCount(), 0xFFFFFFFEu);
  EXPECT_EQ(GetTickCount(), 0xFFFFFFFFu);
  EXPECT_EQ(GetTickCount(), 0u);
  EXPECT_EQ(StandIn::TickCountCalls(), 3);
}

TEST_F(StandInTest, MessagesArePeekedInOrderAndDispatchedToTheirWindow) {
  HWND window = reinterpret_cast<HWND>(0x600);
  std::vector<UINT> seen;
  StandIn::SetWindowProc(window, [&](const MSG& m) {
    seen.push_back(m.message);
    return LRESULT(0);
  });
  PostMessageA(window, 0x401, 0, 0);
  // With a null window this is a message to the thread. It is peeked and dispatched like the
  // other, so two are counted as dispatched, but the window procedure sees one.
  PostMessageA(nullptr, 0x402, 0, 0);
  MSG msg;
  // PM_NOREMOVE leaves the message in place, so both are still queued for the loop below.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(StandIn::Queue().size(), 2u);
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  EXPECT_EQ(seen, std::vector<UINT>{0x401}) << "a thread message reaches no window";
  EXPECT_EQ(StandIn::Dispatched().size(), 2u);
  EXPECT_TRUE(StandIn::Queue().empty());
}

TEST_F(StandInTest, InjectedFailuresAreTakenInOrderPerDevice) {
  // Meant for a device number other than the pad's, so the pad's calls pass over it and take the
  // next failure that fits.
  StandIn::Fail(StandIn::Method::Poll, DIERR_INPUTLOST, mPadNumber + 1);
  StandIn::Fail(StandIn::Method::Poll, DIERR_GENERIC, mPadNumber);
  // Without a device number the failure fits whichever device calls next. Once it is used up, the
  // fourth Poll gives the ordinary answer for a device that is not acquired.
  StandIn::Fail(StandIn::Method::Poll, DIERR_OTHERAPPHASPRIO);
  EXPECT_EQ(mPad->Poll(), DIERR_GENERIC);
  EXPECT_EQ(mPad->Poll(), DIERR_OTHERAPPHASPRIO);
  EXPECT_EQ(mPad->Poll(), DIERR_NOTACQUIRED);
  EXPECT_EQ(StandIn::PendingFailures(), 1) << "the other device's failure is still queued";

  // The last argument lets one object through before the failure, so the caller is left with a
  // partial list: 1 of the pad's 2 objects.
  StandIn::Fail(StandIn::Method::EnumObjects, DIERR_GENERIC, mPadNumber, 1);
  int reported = 0;
  EXPECT_EQ(mPad->EnumObjects(
                [](const DIDEVICEOBJECTINSTANCEA*, void* ref) {
                  ++*static_cast<int*>(ref);
                  return DIENUM_CONTINUE;
                },
                &reported, DIDFT_ALL),
            DIERR_GENERIC);
  EXPECT_EQ(reported, 1);
}

}  // namespace
