#pragma once

#include "app/model/annotations/MosaicStyle.h"
#include "app/model/export/ExportSettings.h"
#include "app/model/project/Project.h"
#include "platform/geometry/Rect.h"

#include <QImage>
#include <optional>
#include <stop_token>
#include <vector>

namespace kestrovane {

// Draws the frames of project.preview with the export's own renderers, which live above the state's
// layer. Both calls block, run on a worker thread, work only on the values they are given and never
// throw; none when no picture could be made.
class AutomationPreviewFrameRendering {
public:
    // What a screenshot editor shows, copied on the main thread.
    struct ScreenshotCopies {
        Project project;
        QImage sourceImage;
        std::vector<Rect> mosaicRegions;
        double mosaicBlockSize = 0;
        MosaicStyle mosaicStyle = MosaicStyle::pixelate;
        ExportPreset preset = ExportPreset::automatic;
    };

    virtual ~AutomationPreviewFrameRendering() = default;

    // The edited screenshot at the resolution that fits it within maxWidth × maxWidth, not flattened.
    virtual std::optional<QImage> renderScreenshotFrame(const ScreenshotCopies&, int maxWidth) const = 0;
    // The composed video frame at a timeline time, within maxWidth × maxWidth; none once `stop` is
    // requested.
    virtual std::optional<QImage> renderVideoFrame(const Project&, ExportPreset, double timelineTime, int maxWidth, std::stop_token stop) const = 0;
};

}
