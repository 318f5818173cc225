#pragma once

#include "platform/geometry/AffineTransform.h"
#include "platform/image/ExtentImage.h"

#include <QImage>

namespace kestrovane {

// The steps a decoded video picture takes on its way into the preview's drawable: orientation, crop,
// zoom window and resampling. Images are placed y up, their extent starting at the origin after each
// step; no step rounds to whole pixels. A step that would change nothing returns its input.
namespace VideoPreviewImageRenderer {

// The picture turned upright by its track's orientation (a transform of the y-up plane), its extent
// moved to start at the origin.
ExtentImage normalizedPreviewImage(const QImage& pixelBuffer, const AffineTransform& preferredTransform);

}

}
