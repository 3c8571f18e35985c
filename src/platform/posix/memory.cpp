#include "system.h"

// Memory on Linux. What the system's allocator does not do: give freed memory
// back while the program runs. glibc raises its trim threshold to twice the
// size of a large block once one has been freed (up to 64 MiB), so that the
// blocks of a long text (its UTF-16 copy, 20 MB at ten million characters)
// stay resident after the text has gone; malloc_trim hands the free pages of
// every arena back to the kernel.

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void GiveBackFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
