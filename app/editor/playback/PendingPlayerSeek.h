#pragma once

namespace kestrovane {

// A scrub seek held back while another is still in flight; a newer one replaces it.
struct PendingPlayerSeek {
    // Seconds on the composition timeline.
    double time = 0;
};

}
