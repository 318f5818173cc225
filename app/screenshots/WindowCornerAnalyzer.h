#pragma once

#include "platform/fs/Url.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace kestrovane {

class MainExecutor;
class WorkerPool;

// The corner radius of a recorded window, measured on the first frame of the recording from its alpha.
// A recording without alpha, or one whose corners are square, has none.
class WindowCornerAnalyzer {
public:
    // A pixel of the bounding box has at least this alpha; a corner with at least the square alpha is
    // an opaque, square corner.
    static constexpr std::uint8_t boundingBoxAlpha = 9;
    static constexpr std::uint8_t squareCornerAlpha = 221;
    // The corner search looks at most this many pixels inwards.
    static constexpr int maximumSearchWindow = 96;

    // Answers once, on a worker or on the executor's thread.
    using Answer = std::function<void(std::optional<double>)>;
    // The radius in pixels of the movie's first frame, or none; throws when the movie cannot be opened.
    using PixelMeasurement = std::function<std::optional<double>(const Url&)>;

    // The radius in points (pixels ÷ the scale), or none: at once for a scale that is not positive or a
    // time limit that is not finite or is negative; otherwise the first of the measurement on a worker
    // and the time limit on the executor's clock. The loser runs to its end and is ignored.
    static void estimateCornerRadiusInPoints(const Url& movie, double pixelScale, double timeoutSeconds, MainExecutor&, WorkerPool&, Answer,
        PixelMeasurement = estimateCornerRadiusInPixels);

    // The radius in pixels of the first video frame with its alpha; none without a video stream or a
    // frame. Throws MediaError when the file cannot be opened.
    static std::optional<double> estimateCornerRadiusInPixels(const Url& movie);

    // The radius in pixels of a frame of 4-byte pixels with alpha as the fourth byte, rows of
    // 4 × width bytes: the third smallest of its four corners' radii; none for an empty frame, a frame
    // without a pixel of the bounding-box alpha, or one whose bounding box has four opaque corners.
    static std::optional<double> measureCornerRadius(std::span<const std::uint8_t> pixels, int width, int height);
};

}
