#pragma once
// The workstation's heap as the C library's allocator keeps it. Freed memory the allocator keeps is not the
// system's until it is handed back, and a page handed back costs a fault when it is written again (on a virtual
// machine, some microseconds a page: a report of a few hundred thousand rows writes some fifty thousand).

namespace qvn::sys {

// At the program's start, before anything large is made: the allocator starts with the rule it would otherwise
// learn only while the first large report is made and freed. A block of up to 32 MB (a list of a few hundred
// thousand rows) comes from the heap and is used again once freed, and up to 64 MB of free memory at the top of the
// heap is kept for the next request; what is freed is not handed back block by block and faulted in again moments
// later in the same View. What a closing window lets go goes back through ReturnFreedMemory.
void KeepFreedMemoryForReuse();

// Hands back to the system every whole page of the memory freed so far: after a window that held most of the
// program's memory (a report of a few hundred thousand rows) has let it go.
void ReturnFreedMemory();

} // namespace qvn::sys
