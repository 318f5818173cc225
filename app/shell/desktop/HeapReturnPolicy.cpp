#include "app/shell/desktop/HeapReturnPolicy.h"

#include "platform/log/Log.h"

#include <malloc.h>

namespace kestrovane::HeapReturnPolicy {

bool apply()
{
    // mallopt answers 1 on success; either setting alone also stops the thresholds from moving.
    const bool applied = ::mallopt(M_MMAP_THRESHOLD, mappedBlockThreshold) == 1 && ::mallopt(M_TRIM_THRESHOLD, freeTopThreshold) == 1;
    if (!applied)
        Log("Startup").error("Could not set the allocator's return thresholds");
    return applied;
}

}
