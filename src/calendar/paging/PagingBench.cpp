/*
 * Keeps one process-wide pointer to a bench it does not own.
 */
#include "calendar/paging/PagingBench.h"

namespace tessel::calendar {

namespace {
PagingBench *&pagingBenchSlot()
{
    static PagingBench *bench = nullptr;
    return bench;
}
} // namespace

PagingBench::~PagingBench()
{
    // Destroying a bench that was already replaced leaves its successor installed.
    if (pagingBenchSlot() == this) pagingBenchSlot() = nullptr;
}

PagingBench *PagingBench::installed()
{
    return pagingBenchSlot();
}

void PagingBench::install(PagingBench *bench)
{
    pagingBenchSlot() = bench;
}

} // namespace tessel::calendar
