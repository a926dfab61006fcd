// Heap allocations of one thread, counted by allocators that a program links
// in (the object library sorvan_allocation_counter) in front of the C
// library's: every malloc, calloc, realloc, aligned allocation and operator
// new of every library of the process. Under AddressSanitizer, which owns
// malloc, only operator new is counted.
#ifndef SORVAN_ALLOCATION_COUNTER_H
#define SORVAN_ALLOCATION_COUNTER_H

namespace sorvan_alloc
{

// Starts counting the calling thread's allocations from 0.
void start_counting();
// Stops counting on the calling thread; returns the allocations since start.
long stop_counting();
// True while the calling thread counts.
bool counting();
// False when only operator new is counted (under a sanitizer).
bool counts_c_allocators();

} // namespace sorvan_alloc

#endif
