#include "platform/HeapTuning.h"

#include <malloc.h>

namespace tessel::HeapTuning {

namespace {
// Blocks below this come from the heap; the store's largest lists are a few megabytes.
constexpr int heapMmapThreshold = 256 * 1024 * 1024;
// Free memory at the top of the heap kept rather than handed back.
constexpr int heapTrimThreshold = 512 * 1024 * 1024;
// Extra room asked for whenever the heap grows (address space only until touched).
constexpr int heapTopPad = 64 * 1024 * 1024;
// Heaps the threads share. Each extra heap keeps the freed memory of the lists built in it, so with
// the C library's one heap per thread a crowded calendar's reloads leave resident memory at several
// times what is in use; two heaps keep it near what is in use.
constexpr int heapArenas = 2;
} // namespace

void apply()
{
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, heapArenas);
    mallopt(M_MMAP_THRESHOLD, heapMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, heapTrimThreshold);
    mallopt(M_TOP_PAD, heapTopPad);
#endif
}

void release()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace tessel::HeapTuning
