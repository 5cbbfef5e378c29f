// The heap of a test linked with vq_refusing_heap(): malloc, SmallBlockAllocate and the nothrow
// operator new and new[] count their requests while armed, and gRefuseRun of them from the one
// numbered gRefuseAt fail.
#pragma once

extern bool gRefuseArmed;
extern long gRequestsSeen;  // counted while armed
extern long gRefuseAt;      // the first request that fails; 0 for none
extern long gRefuseRun;     // how many fail in a row from there (1 unless a test says otherwise)

// Runs op with run requests refused from the one numbered at (0: none, only counted), and ends
// the window; gRequestsSeen then holds what op asked for. op's result is returned.
template <class Op>
auto RefusingDuring(long at, long run, Op op) -> decltype(op()) {
  struct Window {
    Window(long at, long run) {
      gRequestsSeen = 0;
      gRefuseAt = at;
      gRefuseRun = run;
      gRefuseArmed = true;
    }
    ~Window() {
      gRefuseArmed = false;
      gRefuseRun = 1;
    }
  } window(at, run);
  return op();
}
