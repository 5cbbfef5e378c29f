// The host's and the engine's texts come from the small-block pool, which asks the heap only for a
// whole chunk now and then: a test linked with this file has the pool's entry refused as well,
// counted with the heap's requests (tests/support/RefusingHeap.h). OSalloclen(int,
// MemFullHandling): the enumeration passes as an int. A refusal here tells the refusal hook, as the
// pool's own road to the heap does.
#include "foundation/Refusal.h"
#include "tests/support/RefusingHeap.h"

extern "C" {
char* __real__Z10OSallocleni15MemFullHandling(int size, int handling);
char* __wrap__Z10OSallocleni15MemFullHandling(int size, int handling) {
  if (gRefuseArmed && ++gRequestsSeen >= gRefuseAt && gRefuseAt > 0 && gRequestsSeen < gRefuseAt + gRefuseRun) {
    NoteRefusal();
    return nullptr;
  }
  return __real__Z10OSallocleni15MemFullHandling(size, handling);
}
}
