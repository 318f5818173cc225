#include "app/automation/ledgers/AutomationPreviewRenderer.h"

#include "app/automation/ledgers/AutomationProcessFilePath.h"
#include "platform/crypto/Base64.h"
#include "platform/error/ErrorDescription.h"
#include "platform/fs/FileSystem.h"
#include "platform/image/ImageEncoding.h"
#include "platform/image/OpaqueScaledImage.h"

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <span>
#include <unistd.h>

namespace kestrovane::AutomationPreviewRenderer {

namespace {

// Written under a hidden name, so that pruning never counts a file still being written, and
// published under its final name only once it is whole and flushed.
std::string writePreviewFile(FileSystem& fileSystem, int folder, std::string_view bytes)
{
    const std::string name = Uuid::random().string() + ".jpg";
    const std::string temporary = "." + name + ".partial";
    auto file = fileSystem.openAt(folder, temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool published = false;
    try {
        // A preview is a frame of the user's screen: private before the first byte, whatever the umask.
        fileSystem.changeMode(file.get(), 0600);
        fileSystem.write(file.get(), bytes);
        fileSystem.sync(file.get());
        fileSystem.moveNoReplace(folder, temporary, folder, name);
        published = true;
        fileSystem.sync(folder);
    } catch (...) {
        ::unlinkat(folder, (published ? name : temporary).c_str(), 0);
        throw;
    }
    return name;
}

}

Failure::Failure(std::string code, std::string message)
    : Error(std::move(code), std::move(message))
{
}

int sanitizedMaxWidth(std::optional<double> requested)
{
    if (!requested || !std::isfinite(*requested))
        return defaultMaxWidth;
    const double rounded = std::round(*requested);
    return static_cast<int>(std::clamp(rounded, double(minimumMaxWidth), double(maximumMaxWidth)));
}

std::optional<double> fallbackTimelineTime(double after, double timelineDuration)
{
    if (!std::isfinite(timelineDuration) || !(timelineDuration > 0) || !(after > 0))
        return std::nullopt;
    const double candidate = std::max(0.0, std::min(timelineDuration - 0.05, after));
    if (candidate < after)
        return candidate;
    return std::nullopt;
}

PixelSize fittedPixelSize(int width, int height, int longestEdge)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    longestEdge = std::max(longestEdge, 1);
    const int larger = std::max(width, height);
    if (longestEdge >= larger)
        return { width, height };
    const double scale = double(longestEdge) / double(larger);
    auto fitted = [&](int side) { return std::clamp(static_cast<int>(std::round(side * scale)), 1, longestEdge); };
    return { fitted(width), fitted(height) };
}

std::optional<QImage> flattenedPreviewImage(const QImage& image, int longestEdge)
{
    const auto size = fittedPixelSize(image.width(), image.height(), longestEdge);
    return opaqueScaledImage(image, size.width, size.height);
}

std::optional<std::string> jpegData(const QImage& image)
{
    return encodedJpeg(image, ImageDestinationProperties { 72, 72, 0.75 });
}

std::string canonicalPath(const std::filesystem::path& path)
{
    return automationNormalizedPath(path.native(), AutomationFilePathPurpose::general);
}

std::filesystem::path previewFolder(const std::filesystem::path& applicationSupportRoot, const Uuid& projectID)
{
    return applicationSupportRoot / previewsFolderName / projectID.string();
}

PersistedPreview persistPreview(const QImage& image, const Uuid& projectID, int maxWidth, const std::filesystem::path& applicationSupportRoot,
    const JpegEncoder& encode)
{
    const auto flattened = flattenedPreviewImage(image, maxWidth);
    if (!flattened)
        throw Failure("preview_render_failed", "Kestrovane rendered the frame but could not prepare it for encoding.");
    const auto jpeg = encode(*flattened);
    if (!jpeg)
        throw Failure("preview_encode_failed", "Kestrovane could not encode the preview as JPEG.");
    auto base64 = base64Encode(std::span(reinterpret_cast<const std::uint8_t*>(jpeg->data()), jpeg->size()));
    if (base64.size() >= inlineBase64Limit)
        throw Failure("preview_too_large", "the encoded preview is " + std::to_string(base64.size()) + " bytes, over the "
                + std::to_string(inlineBase64Limit) + "-byte inline limit; request a smaller maxWidth");

    auto& fileSystem = FileSystem::real();
    FileDescriptor folder;
    std::string name;
    try {
        folder = createPrivateDirectory(applicationSupportRoot, { previewsFolderName, projectID.string() });
        name = writePreviewFile(fileSystem, folder.get(), *jpeg);
    } catch (const std::exception& error) {
        throw Failure("preview_write_failed", "Kestrovane could not save the preview: " + errorDescription(error));
    }
    prunePreviews(folder.get(), keptPreviewsPerProject);

    const auto file = previewFolder(applicationSupportRoot, projectID) / name;
    return { Url::fileUrl(file.native()), canonicalPath(file), flattened->width(), flattened->height(), std::move(base64) };
}

}
