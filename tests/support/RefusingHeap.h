// The heap of a test linked with vq_refusing_heap(): malloc, SmallBlockAllocate and the nothrow
// operator new and new[] count their requests while armed, and gRefuseRun of them from the one
// numbered gRefuseAt fail.
#pragma once

extern bool gRefuseArmed;
extern long gRequestsSeen;  // counted while armed
extern long gRefuseAt;      // the first request that fails; 0 for none
extern long gRefuseRun;     // how many fail in a row from there (1 unless a test says otherwise)
