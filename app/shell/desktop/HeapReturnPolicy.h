#pragma once

namespace kestrovane {

// glibc's allocator raises its threshold for serving a block from its own mapping to the size of the
// largest such block freed so far, and keeps twice that free at the top of every arena. A decoded or
// converted 1080p picture is 3 to 8 MiB, so after the first one was freed every arena (one per busy
// thread, up to eight per processor) kept up to 16 MiB it no longer used: while the editor plays a
// 1080p60 recording that was some 60 MiB of its resident memory. The shell fixes both thresholds at
// launch, before other threads start, so large blocks go back to the system when freed and an
// arena's free top is returned past 1 MiB. No effect under an allocator other than glibc's.
namespace HeapReturnPolicy {

inline constexpr int mappedBlockThreshold = 128 * 1024; // glibc's starting value, kept
inline constexpr int freeTopThreshold = 1024 * 1024;

// Whether the allocator took both settings.
bool apply();

}

}
