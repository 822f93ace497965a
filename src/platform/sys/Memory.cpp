#include "platform/sys/Memory.h"

#include <cstdlib> // names the C library (__GLIBC__)

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace qvn::sys {

void ReturnFreedMemory()
{
#ifdef __GLIBC__
    // Not only the top of the heap: the free pages between the blocks still in use go back too.
    malloc_trim(0);
#endif
}

} // namespace qvn::sys
