#pragma once

#include "app/editor/export/VideoExportDefaultsBaseline.h"
#include "app/model/annotations/MosaicStyle.h"
#include "app/model/export/ExportSettings.h"
#include "app/model/project/Project.h"
#include "platform/geometry/Rect.h"

#include <QImage>
#include <cstdint>
#include <memory>
#include <vector>

namespace kestrovane {

class EditorExports;

// The inputs of one image export, frozen on the main thread when the run is prepared: the user goes on
// editing while the run renders what it began with. The exporter reads the project, the picture and
// its mosaic; the settings, width and scale preset are what a successful file export records.
struct ImageExportRunSnapshot {
    // Reads the editor once, field by field in the order below.
    explicit ImageExportRunSnapshot(const EditorExports&);

    const Project project;
    // None while the screenshot is not decoded yet.
    const std::shared_ptr<const QImage> sourceImage;
    const std::vector<Rect> mosaicRegions;
    const double mosaicBlockSize;
    const MosaicStyle mosaicStyle;
    const VideoExportDefaultsBaseline settings;
    const std::int64_t widthPx;
    const ImageExportScalePreset scalePreset;
    const double jpegQuality;
    const double resolutionScale;
};

}
