#pragma once

#include <QImage>
#include <filesystem>
#include <optional>

namespace kestrovane {

namespace ImageThumbnail {

// Whether the path names a picture worth opening: its attributes can be read, it is a regular file of
// more than zero bytes, and an image reader recognises a picture in it. Reads the header only.
bool isReadableSourceImageFile(const std::filesystem::path&);

// A smoothly reduced copy: each side times min(maxSide / longer side, 1), truncated toward zero and at
// least 1, so a picture is never enlarged. None for a null picture, a bound below 1, or a copy that
// cannot be allocated.
std::optional<QImage> makeThumbnail(const QImage&, int maxSide);

// A card thumbnail: made from the file when one is given and readable (from its full picture, never
// an embedded thumbnail, its orientation applied, its longer side at most maxSide, decoded within that
// bound), else reduced from the picture as above, else the picture in our layout. Never fails.
QImage makeThumbnail(const QImage&, const std::optional<std::filesystem::path>& sourceURL, int maxSide);

}

}
