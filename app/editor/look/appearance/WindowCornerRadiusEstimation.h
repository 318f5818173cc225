#pragma once

#include "platform/fs/Url.h"

#include <functional>
#include <optional>

namespace kestrovane {

// Measures the corner radius, in points, of the window recorded in a video from the transparency of one
// of its frames, with the pixels per point given. It resumes exactly once, from any thread: with the
// radius, or with none when the measurement failed or did not end within the timeout (seconds).
using WindowCornerRadiusEstimation = std::function<void(const Url& video, double pixelScale, double timeoutSeconds,
    std::function<void(std::optional<double> radius)> resume)>;

}
