#include "platform/media/core/ProbeAllocationCap.h"

extern "C" {
#include <libavutil/mem.h>
}

#include <mutex>

namespace kestrovane {

namespace {

struct HeldCaps {
    std::mutex mutex;
    std::size_t count = 0;
};

HeldCaps& heldCaps()
{
    static HeldCaps caps;
    return caps;
}

}

ProbeAllocationCap::ProbeAllocationCap()
{
    auto& caps = heldCaps();
    std::lock_guard lock(caps.mutex);
    if (caps.count++ == 0)
        av_max_alloc(largestAllocation);
}

ProbeAllocationCap::~ProbeAllocationCap()
{
    auto& caps = heldCaps();
    std::lock_guard lock(caps.mutex);
    if (--caps.count == 0)
        av_max_alloc(uncappedAllocation);
}

}
