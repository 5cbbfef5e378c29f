#ifndef TESTS_RUNTIME_RUNTIMETESTSUPPORT_H
#define TESTS_RUNTIME_RUNTIMETESTSUPPORT_H

// Shared pieces of the runtime tests: class records that are freed with the test, the runtime's
// process-wide settings put back after each test, and a record of what the hooks saw.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/RuntimeExceptionFoundation.h"
#include "runtime/RuntimeObjectFoundation.h"

// Records made through RuntimeNewClass, taken off the chain and freed (array delete, as the
// engine frees its own) when the owner goes, newest first.
class ClassRecords {
 public:
  ~ClassRecords() {
    for (auto c = mRecords.rbegin(); c != mRecords.rend(); ++c) {
      RuntimeUnlinkClass(*c);
      delete[] reinterpret_cast<char*>(*c);
    }
  }
  RuntimeClass* Make(RuntimeClass* super, int methods = 0, int interfaces = 0, int events = 0,
                     int statics = 0, int properties = 0) {
    RuntimeClass* c = RuntimeNewClass(super, methods, interfaces, events, statics, properties);
    if (c) {
      c->instanceSize = kRuntimeObjectHeaderSize;
      mRecords.push_back(c);
    }
    return c;
  }
  RuntimeClass* MakeInterface() {
    RuntimeClass* c = Make(nullptr);
    if (c) c->isInterface = 1;
    return c;
  }

 private:
  std::vector<RuntimeClass*> mRecords;
};

// What the unhandled hook and the monitors saw, in order.
struct Observed {
  std::vector<RuntimeObject*> unhandled;
  std::vector<RuntimeClass*> unhandledClasses;   // the exception's class, nil for a nil exception
  std::vector<int32_t> unhandledCounts;          // its reference count when the hook saw it
  std::vector<RuntimeObject*> monitored;
  std::vector<RuntimeObject*> destroyed;
  std::vector<std::string> events;               // one line per callback, for order checks
};
extern Observed gObserved;

inline void ObserveUnhandled(RuntimeObject* e) {
  gObserved.unhandled.push_back(e);
  gObserved.unhandledClasses.push_back(RuntimeClassOf(e));
  gObserved.unhandledCounts.push_back(e ? e->referenceCount : -1);
  gObserved.events.push_back("unhandled");
}
inline void ObserveRaise(RuntimeObject* e) {
  gObserved.monitored.push_back(e);
  gObserved.events.push_back("monitor");
}
inline void ObserveDestroyed(RuntimeObject* o) {
  gObserved.destroyed.push_back(o);
  gObserved.events.push_back("destroyed");
}

// Saves every setting of the object and exception units, installs the observers and the five
// exception classes (each a plain 24-byte class), and puts everything back afterwards.
class RuntimeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    gObserved = Observed();
    mMonitor = GetExceptionMonitor();
    mHook = GetUnhandledExceptionHook();
    mMark = GetEntryFrameMark();
    mDestruction = GetObjectDestructionMonitor();
#define RUNTIME_EXCEPTION_KIND(name, raisedFor)        \
    mSaved##name = Get##name##ExceptionClass();        \
    m##name = records.Make(nullptr);                   \
    Set##name##ExceptionClass(m##name);
#include "runtime/RuntimeExceptionKinds.def"
#undef RUNTIME_EXCEPTION_KIND
    SetExceptionMonitor(ObserveRaise);
    SetUnhandledExceptionHook(ObserveUnhandled);
    SetObjectDestructionMonitor(ObserveDestroyed);
    mObjectsBefore = CountAllocatedObjects();
  }
  void TearDown() override {
    EXPECT_EQ(CountAllocatedObjects(), mObjectsBefore) << "a test left objects alive";
    SetExceptionMonitor(mMonitor);
    SetUnhandledExceptionHook(mHook);
    SetEntryFrameMark(mMark);
    SetObjectDestructionMonitor(mDestruction);
#define RUNTIME_EXCEPTION_KIND(name, raisedFor) Set##name##ExceptionClass(mSaved##name);
#include "runtime/RuntimeExceptionKinds.def"
#undef RUNTIME_EXCEPTION_KIND
  }

  ClassRecords records;
#define RUNTIME_EXCEPTION_KIND(name, raisedFor) \
  RuntimeClass* m##name = nullptr;              \
  RuntimeClass* mSaved##name = nullptr;
#include "runtime/RuntimeExceptionKinds.def"
#undef RUNTIME_EXCEPTION_KIND

 private:
  RuntimeExceptionHook mMonitor = nullptr, mHook = nullptr;
  RuntimeObjectFunction mDestruction = nullptr;
  void* mMark = nullptr;
  int32_t mObjectsBefore = 0;
};

// A raise from C++ test code walks the test's own frames; the mark ends that walk at the test
// body instead of in the test framework's frames above it.
#define MARK_TEST_FRAME() SetEntryFrameMark(__builtin_frame_address(0))

#endif
