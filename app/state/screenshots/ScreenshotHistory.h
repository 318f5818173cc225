#pragma once

#include <filesystem>
#include <optional>

class QImage;

namespace kestrovane {

class SharedRecoveryProcessLease;

// The folder of screenshots the application keeps, as the state uses it: the import writes into it,
// and captures nobody will see, or that automation closes, leave it. Each call throws when it cannot
// do what it says.
class ScreenshotHistory {
public:
    virtual ~ScreenshotHistory() = default;

    // A new file URL in the history folder.
    virtual std::filesystem::path makeHistoryURL(SharedRecoveryProcessLease&) = 0;
    // Writes the picture as a PNG file at the URL; the scale is the picture's pixels per point.
    virtual void writeImageToHistory(const QImage&, double sourcePixelScale, const std::filesystem::path& to, bool replacingReservedFile,
        SharedRecoveryProcessLease&) = 0;
    // Deletes a file of the history folder after checking that it lies there and is the user's own;
    // false when it was already gone.
    virtual bool removeOwnedHistoryItem(const std::filesystem::path&, SharedRecoveryProcessLease&) = 0;
    // Moves such a file to the user's trash and answers where it went; none when it was already gone.
    virtual std::optional<std::filesystem::path> trashOwnedHistoryItem(const std::filesystem::path&, SharedRecoveryProcessLease&) = 0;
};

}
