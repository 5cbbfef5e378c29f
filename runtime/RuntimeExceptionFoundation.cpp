#include "runtime/RuntimeExceptionFoundation.h"

#include "runtime/GeneratedCodeRanges.h"

// Every routine here and every routine that can raise keeps the frame-pointer chain and ends in a
// plain epilogue, because the walk reads frames and scans code through all of them: the build
// keeps frame pointers and real calls, and no raiser may be cold or noreturn (either would move
// the code after its call away from the epilogue that ends the scan).

static RuntimeExceptionHook sExceptionMonitor;
static RuntimeExceptionHook sUnhandledExceptionHook;
static void* sEntryFrameMark;
static RuntimeObject* const* sReservedExceptions;
static int32_t sReservedExceptionCount;

#define RUNTIME_EXCEPTION_KIND(name, raisedFor)                                        \
  static RuntimeClass* s##name##ExceptionClass;                                        \
  void Set##name##ExceptionClass(RuntimeClass* c) { s##name##ExceptionClass = c; }     \
  RuntimeClass* Get##name##ExceptionClass() { return s##name##ExceptionClass; }        \
  void Raise##name##Exception() { RaiseExceptionClass(s##name##ExceptionClass); }
#include "runtime/RuntimeExceptionKinds.def"
#undef RUNTIME_EXCEPTION_KIND

// Code words sit at any byte position.
static uint32_t CodeWord(uint8_t const* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

namespace {

constexpr uint8_t kLeave = 0xC9, kPopEbp = 0x5D, kReturn = 0xC3;

// The bytes at which the scan has anything to decide; every other byte is passed over with one
// load, since a raise scans each frame's code up to its epilogue.
struct ScanStops {
  bool at[256];
  constexpr ScanStops() : at() {
    at[kLeave] = at[kPopEbp] = at[kJumpRel32Opcode] = at[kJumpRel8Opcode] = true;
  }
};
constexpr ScanStops kScanStops;

}  // namespace

// The scan of code that is not generated: its epilogue pair ends it. Apart, because it reads the
// static table of stops and the search of a generated function reads none.
__attribute__((noinline)) static uint8_t const* ScanToEpilogue(uint8_t const* p) {
  int depth = 0;
  for (;;) {
    while (!kScanStops.at[p[0]]) ++p;
    if ((p[0] == kLeave || p[0] == kPopEbp) && p[1] == kReturn) return nullptr;
    if (p[0] == kJumpRel32Opcode || p[0] == kJumpRel8Opcode) {
      uint32_t word = CodeWord(p + kHandlerMarkerOffset);
      if (word == kHandlerBlockMarker) {
        if (depth == 0) return p;
        p += 1;   // a handler of a Try nested after the raise point
      } else if (word == kTryBeginMarker) {
        depth++;
        p += 1;
      } else if (word == kTryEndMarker) {
        if (depth > 0) depth--;
        p += 1;
      } else {
        p += p[0] == kJumpRel32Opcode ? 5 : 2;
      }
      continue;
    }
    p += 1;
  }
}

uint8_t const* FindHandlerSwitchBlock(uint8_t const* p) {
  // Inside a linked generated function no byte is read: its operands and addresses can spell an
  // epilogue pair or a jump with a marker word behind it (push 1041, an address holding E9). The
  // search walks the handler sites the code generator recorded as it wrote them, up to the
  // function's known end, and the answer for each return address is kept.
  GeneratedHandlerAnswer const& answer = GeneratedHandler(p);
  return answer.generated ? answer.block : ScanToEpilogue(p);
}

// The return addresses the walk replaced by a resume point, so that a frame still on its way
// back to a handler is read from the call it came from. The routines between a raise and the
// handler go on after the raise returns (a release goes on to the next element or local, a
// catch-all re-raises), and a destructor they run can raise again: that exception goes to the
// same handler, not to whatever follows its resume point. A slot holding another word is another
// frame's now: a resume point follows no call, so no return address equals one.
namespace {
struct ReplacedReturn {
  uintptr_t slot;
  uintptr_t resume;
  uintptr_t original;
};
constexpr uint32_t kReplacedReturns = 32;   // frames on their way back at once
ReplacedReturn sReplacedReturns[kReplacedReturns];
uint32_t sReplacedReturnsUsed;   // the records in use come first
uint32_t sNextReplacedReturn;
}  // namespace

static uintptr_t OriginalReturn(uintptr_t slot, uintptr_t word) {
  for (uint32_t i = 0; i < sReplacedReturnsUsed; ++i) {
    ReplacedReturn const& r = sReplacedReturns[i];
    if (r.slot == slot && r.resume == word) return r.original;
  }
  return word;
}

// Reads stack words of other frames, which the sanitizer must not judge.
__attribute__((no_sanitize("address"))) static void NoteReplacedReturn(
    uintptr_t slot, uintptr_t resume, uintptr_t original, uintptr_t innermost, uintptr_t mark) {
  // The slot's own record (a raise walks the same frames again and again), else an unused one,
  // else one whose frame has gone: below the walk's, above the run's entry, or holding another
  // word now (read only between the two, the live stack of this run); else the oldest.
  ReplacedReturn* record = nullptr;
  for (uint32_t i = 0; i < sReplacedReturnsUsed && !record; ++i)
    if (sReplacedReturns[i].slot == slot) record = &sReplacedReturns[i];
  if (!record && sReplacedReturnsUsed < kReplacedReturns)
    record = &sReplacedReturns[sReplacedReturnsUsed++];
  for (uint32_t i = 0; i < kReplacedReturns && !record; ++i) {
    ReplacedReturn& r = sReplacedReturns[i];
    if (r.slot < innermost || (mark != 0 && r.slot > mark)) {
      record = &r;
    } else if (mark != 0 && *reinterpret_cast<uintptr_t const volatile*>(r.slot) != r.resume) {
      record = &r;
    }
  }
  if (!record) record = &sReplacedReturns[sNextReplacedReturn++ % kReplacedReturns];
  *record = {slot, resume, original};
}

// Reads and writes raw stack words of other frames, which the sanitizer must not judge.
__attribute__((noinline, no_sanitize("address"))) static void ActivateNextExceptionHandler(
    RuntimeObject* e) {
  uintptr_t const mark = reinterpret_cast<uintptr_t>(sEntryFrameMark);
  uintptr_t const own = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  uintptr_t frame = own;
  while (frame != 0) {
    // The caller's frame is tested before this frame's return address is scanned: a frame that
    // ends the walk is never searched.
    uintptr_t const next = *reinterpret_cast<uintptr_t const volatile*>(frame);
    if (next <= frame) break;
    if (mark != 0 ? next > mark : next - frame > kMaxFrameDistance) break;
    uintptr_t const returnAddress =
        OriginalReturn(frame + 4, *reinterpret_cast<uintptr_t const volatile*>(frame + 4));
    // This frame returns into RuntimeRaiseException or RuntimeReraiseException, which hold no
    // handler: their scan would only meet their epilogue.
    if (returnAddress != 0 && frame != own) {
      uint8_t const* block = FindHandlerSwitchBlock(reinterpret_cast<uint8_t const*>(returnAddress));
      if (block) {
        int16_t const offset =
            int16_t(block[kHandlerVariableOffset] | block[kHandlerVariableOffset + 1] << 8);
        RuntimeObject* held = nullptr;
        if (offset != 0) {
          // The variable lives in the frame of the function that holds the block. It is nil or
          // an exception an earlier pass through the same handler caught (a Catch in a loop),
          // which nothing else releases.
          RuntimeObject* volatile* variable =
              reinterpret_cast<RuntimeObject* volatile*>(next + uintptr_t(intptr_t(offset)));
          RuntimeLockObject(e);
          held = *variable;
          *variable = e;
        }
        uintptr_t const resume = reinterpret_cast<uintptr_t>(block) + kHandlerResumeOffset;
        *reinterpret_cast<uintptr_t volatile*>(frame + 4) = resume;
        NoteReplacedReturn(frame + 4, resume, returnAddress, own, mark);
        // Last, as its destructor may run script code.
        if (held) RuntimeUnlockObject(held);
        return;
      }
    }
    frame = next;
  }
  RuntimeUnhandledException(e);
}

void RuntimeRaiseException(RuntimeObject* e) {
  if (!e) return;
  if (sExceptionMonitor) sExceptionMonitor(e);
  ActivateNextExceptionHandler(e);
}

void RuntimeReraiseException(RuntimeObject* e) {
  if (!e) return;
  ActivateNextExceptionHandler(e);
}

static RuntimeObject* ReservedException(RuntimeClass* c) {
  for (int32_t i = 0; c && i < sReservedExceptionCount; ++i)
    if (RuntimeObject* e = sReservedExceptions[i])
      if (e->objectClass == c) return e;
  return nullptr;
}

void RaiseExceptionClass(RuntimeClass* c) {
  // The making raises nothing of its own: with the heap full a raise would ask for another
  // exception, and the code after the call would go on as if nothing had been raised. A refused
  // exception is the reserved one of its class, the same object each time.
  RuntimeObject* o = c ? RuntimeMakeObject(c) : nullptr;
  if (!o) {
    o = ReservedException(c);
    if (!o) {
      RuntimeUnhandledException(nullptr);
      return;
    }
    RuntimeLockObject(o);
  }
  RuntimeRaiseException(o);
  // A handler's variable holds its own reference now; an exception nobody took goes here, after
  // the unhandled hook has seen it.
  RuntimeUnlockObject(o);
}

void SetReservedExceptions(RuntimeObject* const* reserve, int32_t count) {
  sReservedExceptions = reserve;
  sReservedExceptionCount = reserve ? count : 0;
}

void RuntimeUnhandledException(RuntimeObject* e) {
  if (sUnhandledExceptionHook) sUnhandledExceptionHook(e);
}

void SetExceptionMonitor(RuntimeExceptionHook monitor) { sExceptionMonitor = monitor; }
RuntimeExceptionHook GetExceptionMonitor() { return sExceptionMonitor; }
void SetUnhandledExceptionHook(RuntimeExceptionHook hook) { sUnhandledExceptionHook = hook; }
RuntimeExceptionHook GetUnhandledExceptionHook() { return sUnhandledExceptionHook; }
void SetEntryFrameMark(void* framePointer) { sEntryFrameMark = framePointer; }
void* GetEntryFrameMark() { return sEntryFrameMark; }
