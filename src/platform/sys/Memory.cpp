#include "platform/sys/Memory.h"

#include <cstdlib> // names the C library (__GLIBC__)

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace qvn::sys {

void KeepFreedMemoryForReuse()
{
#ifdef __GLIBC__
    // The most the allocator's own rule reaches on a 64-bit system, after it has seen a block of that size freed.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

void ReturnFreedMemory()
{
#ifdef __GLIBC__
    // Not only the top of the heap: the free pages between the blocks still in use go back too.
    malloc_trim(0);
#endif
}

} // namespace qvn::sys
