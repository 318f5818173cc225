#pragma once

#include "app/model/annotations/Annotation.h"
#include "app/model/recording/WindowCaptureSurface.h"
#include "platform/fs/Url.h"
#include "platform/geometry/Rect.h"
#include "platform/geometry/Size.h"

#include <QImage>
#include <memory>
#include <optional>
#include <vector>

namespace kestrovane {

// Everything a screenshot crop, turn or mirror changes, as it stood before or after: undo and redo put it
// back whole, the image with every piece of geometry expressed in its coordinates. A turn or mirror
// leaves the crop rectangle as it is, so its undo and redo leave it too.
struct ImageCropSnapshot {
    std::shared_ptr<const QImage> image;
    WindowCaptureSurface windowCaptureSurface;
    std::optional<double> sourceAspectRatio;
    std::optional<Size> sourcePixelSize;
    std::vector<Annotation> annotations;
    std::vector<Rect> mosaicRegions;
    std::optional<Rect> cropRect;
    std::optional<Url> sourceImageURL;
    Url sourceVideoURL;
    bool screenshotImageModified = false;
};

}
