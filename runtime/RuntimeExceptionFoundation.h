#ifndef RUNTIME_RUNTIMEEXCEPTIONFOUNDATION_H
#define RUNTIME_RUNTIMEEXCEPTIONFOUNDATION_H

// Script exceptions. A raise never unwinds the machine stack: the walk follows the saved frame
// pointers outward, scans each return address's code forward for a handler block, stores the
// exception in the handler's variable and swaps one return address for the block's resume point.
// Every routine between the raise and the handler then returns normally into the handler. Until
// it does, the swapped word itself says where that frame goes: the walk keeps no record of its own.

#include <stdint.h>

#include "runtime/HandlerSites.h"
#include "runtime/RuntimeExport.h"
#include "runtime/RuntimeObjectFoundation.h"

// The 19-byte block that the IA-32 code generator writes in front of each handler; the code
// generator and the handler search share this one layout.
#pragma pack(push, 1)
struct HandlerSwitchBlock {
  uint8_t jumpOpcode;          // kJumpRel32Opcode: normal flow jumps over the block
  int32_t jumpDisplacement;    // to a label, or kHandlerBlockSize - 5 to the handler's code
  uint32_t marker;             // kHandlerBlockMarker
  uint16_t reserved;           // 0
  int16_t variableOffset;      // from the frame pointer; 0 for a handler without a variable
  uint8_t resumeOpcode[2];     // 8B A5: mov esp,[ebp + disp32]
  int32_t savedStackPointerOffset;   // the prolog's saved-ESP slot
};
#pragma pack(pop)

constexpr uint8_t kJumpRel32Opcode = 0xE9;
constexpr uint8_t kJumpRel8Opcode = 0xEB;
constexpr int kHandlerMarkerOffset = 5;     // also where a Try marker follows its jump
constexpr int kHandlerVariableOffset = 11;
constexpr int kHandlerResumeOffset = 13;

static_assert(sizeof(HandlerSwitchBlock) == kHandlerBlockSize, "handler block layout");

typedef void (*RuntimeExceptionHook)(RuntimeObject*);

// A nil exception does nothing; otherwise the monitor sees it, then the handler search runs.
VQ_RUNTIME_EXPORT void RuntimeRaiseException(RuntimeObject* e);
// The handler search without the monitor (a Catch that does not match, a method's catch-all).
VQ_RUNTIME_EXPORT void RuntimeReraiseException(RuntimeObject* e);
// Makes an object of the class, raises it and drops the making reference. When the heap refuses
// the object, the reserved exception of that class is raised instead; a nil class, or a refused
// one without a reserve, raises nothing and reports nil to the unhandled hook.
VQ_RUNTIME_EXPORT void RaiseExceptionClass(RuntimeClass* c);
// The exceptions RaiseExceptionClass falls back on: count slots, each nil or an object whose class
// is the one it stands for, held by their owner (the engine's run keeps one of each class the
// runtime raises). The slots are read at each refused raise, so their owner may change them.
VQ_RUNTIME_EXPORT void SetReservedExceptions(RuntimeObject* const* reserve, int32_t count);
VQ_RUNTIME_EXPORT void RuntimeUnhandledException(RuntimeObject* e);

// For each kind of RuntimeExceptionKinds.def: SetNilObjectExceptionClass,
// GetNilObjectExceptionClass and RaiseNilObjectException (link name "RuntimeNilObject"), and so on.
#define RUNTIME_EXCEPTION_KIND(name, raisedFor)                           \
  VQ_RUNTIME_EXPORT void Set##name##ExceptionClass(RuntimeClass* c);      \
  VQ_RUNTIME_EXPORT RuntimeClass* Get##name##ExceptionClass();            \
  VQ_RUNTIME_EXPORT void Raise##name##Exception();
#include "runtime/RuntimeExceptionKinds.def"
#undef RUNTIME_EXCEPTION_KIND

VQ_RUNTIME_EXPORT void SetExceptionMonitor(RuntimeExceptionHook monitor);
VQ_RUNTIME_EXPORT RuntimeExceptionHook GetExceptionMonitor();
VQ_RUNTIME_EXPORT void SetUnhandledExceptionHook(RuntimeExceptionHook hook);
VQ_RUNTIME_EXPORT RuntimeExceptionHook GetUnhandledExceptionHook();

// The frame pointer of the run's outermost generated frame (the main program's), set when a run
// starts (RuntimeInit, the program's first call, passes the word at its own frame pointer: its
// caller's frame pointer); nil outside a run. With a mark the walk follows frames of any size up to the mark and
// never beyond it; without one a frame more than kMaxFrameDistance above the last ends the walk.
VQ_RUNTIME_EXPORT void SetEntryFrameMark(void* framePointer);
VQ_RUNTIME_EXPORT void* GetEntryFrameMark();

constexpr uintptr_t kMaxFrameDistance = 4096;

// The scan of one function's code from a return address: the handler block to resume at, or nil
// when the function's epilogue (C9 C3 or 5D C3) comes first. In a registered generated function
// (GeneratedCodeRanges.h) only its recorded handler sites count, up to its end, and a block's own
// resume point answers that block (the frame is on its way back to it). Blocks of Try statements
// that begin after the address are skipped. Code that is not registered has only the byte scan,
// which knows no resume point: code that raises through a handler is registered.
__attribute__((visibility("hidden"))) uint8_t const* FindHandlerSwitchBlock(uint8_t const* code);

#endif
