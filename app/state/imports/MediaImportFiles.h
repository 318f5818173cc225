#pragma once

#include "app/state/screenshots/ContentType.h"
#include "platform/fs/Url.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QImage;

// What a file offered for editing is, as an import sees it before anything opens: a picture to decode
// within bounds, a movie, or neither, and whether it lies in a folder whose sidecars are trusted.
namespace kestrovane::MediaImportFiles {

// The longer side an imported picture is decoded at: at most 48,000,000 pixels and 8,192 on the
// longer side, never enlarged, at least 1. None for sizes that are not above zero.
std::optional<int> importedImageThumbnailMaxPixelSize(std::int64_t pixelWidth, std::int64_t pixelHeight);
inline constexpr double importedImageMaximumPixelCount = 48'000'000;
inline constexpr int importedImageMaximumSide = 8192;
// The picture decoded straight to that size with its orientation applied; none for a file that is
// not a readable picture or states no size.
std::shared_ptr<const QImage> loadEditableImportedImage(const Url&);
// The same, telling why there is none: ImageDecodeError.
std::shared_ptr<const QImage> readEditableImportedImage(const std::filesystem::path&);

// Whether the file is a movie to import: never a project package, else by its media type.
bool isVideoImportURL(const Url&, const std::function<std::optional<ContentType>(const Url&)>& contentType);
// The folders whose movies' input sidecars are trusted: the rescued recordings, then the temporary
// recordings, each only when its place can be determined.
std::vector<std::filesystem::path> defaultInputSidecarRoots();
// Whether the file, links resolved, lies beneath one of the folders (a folder is not inside itself).
bool isInside(const Url&, const std::vector<std::filesystem::path>& roots);

}
