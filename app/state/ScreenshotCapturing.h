#pragma once

#include "app/state/DisplayScreen.h"
#include "platform/capture/WindowCaptureCrop.h"
#include "platform/geometry/Rect.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>

class QImage;

namespace kestrovane {

class SharedRecoveryProcessLease;

// The writing of a capture's PNG file, started only when asked.
struct ScreenshotCapturePersistence {
    // Answers once, on the main thread: the final file, or the error that stopped the write.
    using Answer = std::function<void(std::optional<std::filesystem::path>, std::exception_ptr)>;
    std::function<void(Answer)> startTask;
};

// A screenshot taken into the history folder.
struct ScreenshotCaptureResult {
    std::shared_ptr<const QImage> image;
    std::filesystem::path url;
    double sourcePixelScale = 1;
    // The window's area inside the image, for a window capture.
    std::optional<Rect> capturedWindowArea;
    // None when the file is already written.
    std::optional<ScreenshotCapturePersistence> persistence = {};
};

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
    // Deletes a file of the history folder after checking that it lies there; throws when it cannot.
    virtual void removeOwnedHistoryItem(const std::filesystem::path&, SharedRecoveryProcessLease&) = 0;
    // The standardized file, when it names a direct child of the history folder; throws otherwise.
    virtual std::filesystem::path validatedOwnedHistoryCandidate(const std::filesystem::path&) = 0;
    // Moves a validated history file with trash, reaching the history folder through the storage
    // folder's descriptor, and answers where it went; none when the folder or the file is gone.
    // Throws when the move fails or the name still names the same file afterwards.
    using Trash = std::function<std::optional<std::filesystem::path>(const std::filesystem::path&)>;
    virtual std::optional<std::filesystem::path> trashOwnedHistoryEntry(const std::filesystem::path&, int fromRootDescriptor, const Trash&) = 0;
};

}
