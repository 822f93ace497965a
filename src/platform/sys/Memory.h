#pragma once
// The workstation's heap as the C library's allocator keeps it. Freed memory the allocator keeps is not the
// system's until it is handed back, and a page handed back costs a fault when it is written again.

namespace qvn::sys {

// Hands back to the system every whole page of the memory freed so far: after a window that held most of the
// program's memory (a report of a few hundred thousand rows) has let it go.
void ReturnFreedMemory();

} // namespace qvn::sys
