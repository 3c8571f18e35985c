#include "system.h"

// Memory on Linux. glibc (2.36, 2.41) gives freed memory back to the system
// only at the top of its heap, and only past its trim threshold: the pages of
// a long text's blocks freed below that (under a megabyte each, so not mapped
// on their own) stay resident after the text has gone. malloc_trim hands every
// whole free page of the heap back. This can go once glibc's free() does that
// itself, or every block of a long text is mapped on its own.

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void GiveBackFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
