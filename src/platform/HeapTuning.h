#pragma once

namespace tessel {

// How the C heap serves this program. The calendar store builds lists of ten thousand records and
// occurrences on every reload (megabytes each); with the C library's defaults each such list is
// mapped fresh from the kernel and unmapped when it goes, so every reload pays a page fault per
// page touched. Kept in the heap instead, the next list reuses the last one's pages.
namespace HeapTuning {

// Large blocks come from the heap rather than their own mappings, and freed memory at the heap's
// top stays for reuse, in two heaps the threads share; once, before the first large allocation (the
// start of main).
void apply();

// Hands the heap's free pages back to the system: those kept at the heap's top and those between
// blocks in use, in every thread's arena (the store's workers free whole lists in theirs). Worth it
// once a burst of work has settled, not after every list; may take a few milliseconds.
void release();

} // namespace HeapTuning

} // namespace tessel
