#pragma once

#include "app/model/project/VideoExportGeometry.h"
#include "platform/geometry/Size.h"

#include <optional>

namespace kestrovane {

// The frame geometry of a video or GIF export at one resolution, in pixels. Every reader takes
// `renderSize`; the other fields record how it was reached.
struct VideoExportRenderPlan {
    // The source after the project's video crop.
    Size croppedRawSourceSize;
    // The scale the export renders with, after the encoder's largest frame has bounded it.
    double resolutionScale = 1;
    // The uncropped source at that scale.
    Size scaledRawSourceSize;
    // The cropped source at that scale.
    Size scaledRenderSourceSize;
    // The padded canvas of the automatic aspect; none for a fixed aspect.
    std::optional<VideoExportGeometry::AutoPaddingLayout> autoPaddingLayout;
    // The size of every output frame.
    Size renderSize;

    bool operator==(const VideoExportRenderPlan&) const = default;
};

}
