#include "app/state/imports/MediaImportFiles.h"

#include "app/recovery/recordings/RecordingRescueStore.h"
#include "app/recovery/recordings/TemporaryRecordingStore.h"
#include "platform/fs/PathResolution.h"
#include "platform/image/BoundedImageDecoder.h"
#include "platform/image/ImageDecodeError.h"
#include "platform/image/ImageThumbnail.h"

#include <QImage>
#include <algorithm>
#include <cctype>
#include <cmath>

namespace kestrovane::MediaImportFiles {

std::optional<int> importedImageThumbnailMaxPixelSize(std::int64_t pixelWidth, std::int64_t pixelHeight)
{
    if (pixelWidth <= 0 || pixelHeight <= 0)
        return std::nullopt;
    const double width = static_cast<double>(pixelWidth);
    const double height = static_cast<double>(pixelHeight);
    const double area = width * height;
    if (!std::isfinite(area) || area <= 0)
        return std::nullopt;
    const double longer = std::max(width, height);
    const double scale = std::min({ std::sqrt(importedImageMaximumPixelCount / area), importedImageMaximumSide / longer, 1.0 });
    if (!std::isfinite(scale) || scale <= 0)
        return std::nullopt;
    return std::max(1, static_cast<int>(std::floor(longer * scale)));
}

std::shared_ptr<const QImage> readEditableImportedImage(const std::filesystem::path& path)
{
    if (!ImageThumbnail::isReadableSourceImageFile(path))
        throw ImageDecodeError(ImageDecodeError::Code::notAPicture);
    const auto size = BoundedImageDecoder::headerPixelSize(path);
    const auto maxPixelSize = size ? importedImageThumbnailMaxPixelSize(size->width(), size->height()) : std::nullopt;
    if (!maxPixelSize)
        throw ImageDecodeError(ImageDecodeError::Code::damaged);
    // Decoded straight to the bound: a small file may claim a picture far too large to hold whole.
    return std::make_shared<const QImage>(BoundedImageDecoder::decodeChecked(path, *maxPixelSize));
}

std::shared_ptr<const QImage> loadEditableImportedImage(const Url& url)
{
    const auto path = url.localFilePath();
    if (!path)
        return nullptr;
    try {
        return readEditableImportedImage(*path);
    } catch (const ImageDecodeError&) {
        return nullptr;
    }
}

bool isVideoImportURL(const Url& url, const std::function<std::optional<ContentType>(const Url&)>& contentType)
{
    std::string extension = url.pathExtension();
    std::ranges::transform(extension, extension.begin(), [](unsigned char character) { return std::tolower(character); });
    // A project package is never a movie, whatever its name makes of it.
    if (extension == "kestrovane" || !contentType)
        return false;
    const auto type = contentType(url);
    return type && type->isMovie();
}

std::vector<std::filesystem::path> defaultInputSidecarRoots()
{
    std::vector<std::filesystem::path> roots;
    try {
        roots.push_back(RecordingRescueStore().rescueDirectoryRoot(false));
    } catch (const std::exception&) {
    }
    try {
        roots.push_back(TemporaryRecordingStore().recordingsDirectoryURL(false));
    } catch (const std::exception&) {
    }
    return roots;
}

bool isInside(const Url& url, const std::vector<std::filesystem::path>& roots)
{
    const auto path = url.localFilePath();
    if (!path)
        return false;
    // Resolved first, so that a link inside a root cannot bring in a file from elsewhere.
    const std::string file = symlinkResolvedFilePath(*path);
    return std::ranges::any_of(roots, [&](const std::filesystem::path& root) {
        std::string prefix = symlinkResolvedFilePath(root.string());
        // Without the separator a sibling folder sharing the root's name would count as inside.
        if (!prefix.ends_with('/'))
            prefix += '/';
        return file.starts_with(prefix);
    });
}

}
