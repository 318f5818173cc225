#pragma once

#include "platform/image/ImageFileDestination.h"

#include <QImage>
#include <optional>
#include <string>

namespace kestrovane {

// PNG file bytes of screen pictures, encoded with libpng for speed: zlib level 3 with the Up filter,
// which keeps flat areas and text small and runs several times faster than the toolkit's writer at
// its default level with adaptive filters (a 5K capture in about a quarter of a second). Opaque
// pictures are stored as RGB, others as straight (unpremultiplied) RGBA; the resolution of the
// properties is stored as pHYs in dots per metre.
namespace PngEncoder {

// Nothing for a null image, a picture libpng cannot take, or when memory runs out.
std::optional<std::string> encoded(const QImage&, const ImageDestinationProperties&);

}

}
