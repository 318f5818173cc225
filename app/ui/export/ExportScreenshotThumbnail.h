#pragma once

#include "app/model/annotations/MosaicStyle.h"
#include "app/model/export/ExportSettings.h"
#include "app/model/project/Project.h"
#include "platform/geometry/Rect.h"
#include "platform/geometry/Size.h"

#include <QImage>

#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace kestrovane {

// What a preview of a screenshot export is made from, copied from the editor when it is asked for, so
// the render reads nothing of the editor afterwards.
struct ExportScreenshotThumbnail {
    Project project;
    std::shared_ptr<const QImage> sourceImage;
    std::vector<Rect> mosaicRegions;
    double mosaicBlockSize = 12;
    MosaicStyle mosaicStyle = MosaicStyle::pixelate;
    ExportPreset preset = ExportPreset::automatic;
    Size maxPixelSize;

    // The project the preview renders: where a window's surface fills a device frame and is not
    // resolved yet, the surface found in the picture (or, when none is found, a resolved surface with
    // no rectangle and no corner ratio).
    Project renderedProject(std::stop_token = {}) const;
    // The styled screenshot at most maxPixelSize, transparency kept, through the export's own render;
    // none when it cannot be rendered or when asked to stop.
    std::optional<QImage> render(std::stop_token = {}) const;
};

}
