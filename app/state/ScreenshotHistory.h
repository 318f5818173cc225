#pragma once

#include <filesystem>

class QImage;

namespace kestrovane {

class SharedRecoveryProcessLease;

// The folder of screenshots the application keeps, as the import writes into it. Each call throws
// when it cannot do what it says.
class ScreenshotHistory {
public:
    virtual ~ScreenshotHistory() = default;

    // A new file URL in the history folder.
    virtual std::filesystem::path makeHistoryURL(SharedRecoveryProcessLease&) = 0;
    // Writes the picture as a PNG file at the URL; the scale is the picture's pixels per point.
    virtual void writeImageToHistory(const QImage&, double sourcePixelScale, const std::filesystem::path& to, bool replacingReservedFile,
        SharedRecoveryProcessLease&) = 0;
};

}
