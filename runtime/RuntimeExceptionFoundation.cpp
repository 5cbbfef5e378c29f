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

// The frame a frame links to (its caller's), or 0 when the walk ends there: a saved frame pointer
// that does not climb, or climbs past the run's entry (without an entry mark, farther than a frame
// can be).
__attribute__((always_inline, no_sanitize("address"))) static inline uintptr_t CallerFrame(
    uintptr_t frame, uintptr_t mark) {
  uintptr_t const next = *reinterpret_cast<uintptr_t const volatile*>(frame);
  if (next <= frame) return 0;
  if (mark != 0 ? next > mark : next - frame > kMaxFrameDistance) return 0;
  return next;
}

// Reads and writes raw stack words of other frames, which the sanitizer must not judge.
__attribute__((noinline, no_sanitize("address"))) static void ActivateNextExceptionHandler(
    RuntimeObject* e) {
  uintptr_t const mark = reinterpret_cast<uintptr_t>(sEntryFrameMark);
  // This routine returns into RuntimeRaiseException or RuntimeReraiseException, which hold no
  // handler: the search starts at their return.
  uintptr_t frame = CallerFrame(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)), mark);
  while (frame != 0) {
    // The caller's frame is tested before this frame's return address is searched: a frame that
    // ends the walk is never searched.
    uintptr_t const next = CallerFrame(frame, mark);
    if (next == 0) break;
    // A frame whose return an earlier raise replaced is still on its way back to that handler
    // (a release going on to its next element, a clean-up going on to its re-raise): the search
    // answers a resume point with its own block, so what its routines raise goes there too.
    uintptr_t const returnAddress = *reinterpret_cast<uintptr_t const volatile*>(frame + 4);
    if (returnAddress != 0) {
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
        *reinterpret_cast<uintptr_t volatile*>(frame + 4) =
            reinterpret_cast<uintptr_t>(block) + kHandlerResumeOffset;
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
