#pragma once

#include "app/state/windows/DisplayScreen.h"
#include "app/storage/history/ScreenshotCaptureResult.h"
#include "platform/capture/WindowCaptureCrop.h"
#include "platform/geometry/Rect.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>

namespace kestrovane {

// The screenshot backends the hand-offs drive.
class ScreenshotCapturing {
public:
    // Answers once, on the main thread: a result, or the error that stopped the capture.
    using Answer = std::function<void(std::optional<ScreenshotCaptureResult>, std::exception_ptr)>;

    virtual ~ScreenshotCapturing() = default;

    // The user picks the area interactively.
    virtual void captureInteractiveAreaSelection(std::optional<double> fallbackSourcePixelScale, Answer) = 0;
    // The rectangle is in global screen coordinates.
    virtual void captureAreaPreview(Rect, std::optional<std::uint32_t> preferredDisplayID, Answer) = 0;
    // The whole screen, into the history; fails with the lease's error unless it is ready.
    virtual void captureDisplayPreview(const DisplayScreen&, Answer) = 0;
    // One window of the shareable listing (an entry of X11ShareableContent::windows), cropped when asked:
    // a crop that does not fit fails with WindowCaptureGeometry's failure. The result names the area
    // captured of a cropped window.
    virtual void captureWindowPreview(const nlohmann::json& window, std::optional<WindowCaptureCrop>, Answer) = 0;
    // One whole window, written straight into the history with the backing scale of the screen under
    // its centre (at least 1); fails with the lease's error unless it is ready.
    virtual void captureWindowWithSystemScreenshot(const nlohmann::json& window, Answer) = 0;
    // The window the desktop's own dialog chooses (a Wayland desktop's portal), one frame of its cast,
    // into the history; fails with the lease's error unless it is ready, and with the dialog's error.
    virtual void captureWindowChosenByDesktop(Answer) = 0;
};

}
