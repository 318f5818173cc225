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

// Everything a screenshot crop changes, as it stood before or after the crop: undo and redo put it back
// whole, the image with every piece of geometry expressed in its coordinates.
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
