#include "system.h"

// Memory on Windows: nothing to do. The process heap gives the pages of a
// large block back to the system as the block is freed (blocks above the
// heap's threshold are virtual allocations of their own, released on free).

void GiveBackFreedMemory() {}
