#pragma once

#include "platform/exec/Future.h"
#include "platform/geometry/Rect.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QImage;

namespace kestrovane {

// The writing of a capture's PNG file into the history name it reserved, started only when asked.
struct ScreenshotCapturePersistence {
    // Callable from any thread. Each call starts one new write of the captured picture into the
    // reserved file; its future settles on the main thread with the file, or with the write's error.
    // The closure keeps the picture, the file and the lease alive until it is released.
    std::function<Future<std::filesystem::path>()> startTask;
};

// What every screenshot capture ends in.
struct ScreenshotCaptureResult {
    // The captured pixels, already cropped to the requested area or window crop.
    std::shared_ptr<const QImage> image;
    // The PNG file in the history folder; while persistence is set, the reserved empty file that the
    // picture is still to be written into.
    std::filesystem::path url;
    // Device pixels per point of the captured source; never below 1.
    double sourcePixelScale = 1;
    // None when the file at url is complete.
    std::optional<ScreenshotCapturePersistence> persistence = {};
    // For a cropped window capture only: the window-relative rectangle in points, origin at the
    // window's top-left corner, that was actually captured.
    std::optional<Rect> capturedWindowArea = {};
};

}
