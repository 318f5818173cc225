#include "app/render/export/VideoWriterPipeline.h"

#include <cmath>

namespace kestrovane::VideoWriterPipeline {

bool shouldCompleteAfterStalledTail(double elapsed, double remainingVideo, double remainingAudio, std::int64_t frameCount, bool isVideoReady,
    double exportFrameRate, const ExportBackpressurePolicy& policy)
{
    if (frameCount <= 0 || isVideoReady || !(elapsed >= policy.tailStallSeconds))
        return false;
    const double tolerance = ExportBackpressurePolicy::tailTolerance(exportFrameRate);
    auto withinTolerance = [&](double remaining) { return std::isfinite(remaining) && remaining >= 0 && remaining <= tolerance; };
    return withinTolerance(remainingVideo) && withinTolerance(remainingAudio);
}

}
