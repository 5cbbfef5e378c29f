// The heap of a test linked with vq_refusing_heap(): malloc, SmallBlockAllocate and the nothrow
// operator new and new[] count their requests while armed, and the one numbered gRefuseAt fails.
#pragma once

extern bool gRefuseArmed;
extern long gRequestsSeen;  // counted while armed
extern long gRefuseAt;      // the request that fails; 0 for none
