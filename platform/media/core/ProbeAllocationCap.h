#pragma once

#include <cstddef>

namespace kestrovane {

// Caps the size of any one allocation FFmpeg makes while it exists. A container's header can declare
// tables of any length (a few hundred bytes of a hostile movie ask for gigabytes), and the demuxer
// allocates what the header declares before it reads a single entry; under the cap such a request
// fails with ENOMEM and the open is refused instead of the machine's memory being taken.
//
// FFmpeg keeps its cap process-wide, so the cap is held while any probe of any thread is open and
// taken off when the last one ends: playback and exports that run meanwhile allocate under the same
// cap, which is why it lies far above anything they ask for in one piece (a decoded 8K picture is
// about 130 MiB). FFmpeg offers no way to read its cap; nothing else in this program sets it, so
// what is put back is the library's own default.
class ProbeAllocationCap {
public:
    // Large enough for the sample tables of a day-long movie at 60 frames a second.
    static constexpr std::size_t largestAllocation = std::size_t(512) << 20;
    // FFmpeg's default: INT_MAX bytes.
    static constexpr std::size_t uncappedAllocation = 2147483647;

    ProbeAllocationCap();
    ~ProbeAllocationCap();
    ProbeAllocationCap(const ProbeAllocationCap&) = delete;
    ProbeAllocationCap& operator=(const ProbeAllocationCap&) = delete;
};

}
