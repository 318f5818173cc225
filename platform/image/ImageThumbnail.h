#pragma once

#include <QImage>
#include <filesystem>
#include <optional>

namespace kestrovane {

namespace ImageThumbnail {

// Whether the path names a picture worth opening: its attributes can be read, it is a regular file of
// more than zero bytes, and an image reader recognises a picture in it. Reads the header only.
bool isReadableSourceImageFile(const std::filesystem::path&);

// A smoothly reduced copy whose longer side is at most `maxSide`; a picture that already fits is
// returned as it is. None for a null picture, a bound below 1, or a copy that cannot be allocated.
std::optional<QImage> makeThumbnail(const QImage&, int maxSide);

}

}
