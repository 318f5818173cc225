#pragma once

namespace kestrovane {

// At most one preview frame in flight: a frame has been handed to its render job and not come back,
// and a draw was asked for meanwhile. Main thread only.
struct VideoPreviewRenderGate {
    bool frameInFlight = false;
    bool pendingDraw = false;
};

}
