#pragma once

#include <QImage>
#include <optional>

namespace kestrovane {

// The image drawn with high-quality scaling into an opaque RGB picture of the given pixel size that
// was filled with white first, so that what was transparent comes out white. Nothing for a null
// image, a size below 1 × 1, or a picture that cannot be allocated.
std::optional<QImage> opaqueScaledImage(const QImage&, int width, int height);

}
