#pragma once

#include "app/render/export/ExportBackpressurePolicy.h"

#include <cstdint>

namespace kestrovane {

// Turns one prepared export into an MP4 file: frames at a constant 1/60 s composed and encoded, the
// mixed audio interleaved by time, a writer that stops taking media handled, and the finished file
// committed durably to its destination.
namespace VideoWriterPipeline {

// Whether a stall at the very end of both streams may end the file early: frames were written, the
// video input is not ready, the stall lasted the policy's tail length, and both remaining times are
// finite, not negative and within the tail tolerance of the frame rate.
bool shouldCompleteAfterStalledTail(double elapsed, double remainingVideo, double remainingAudio, std::int64_t frameCount, bool isVideoReady,
    double exportFrameRate, const ExportBackpressurePolicy&);

}

}
