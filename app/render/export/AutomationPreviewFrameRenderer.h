#pragma once

#include "app/state/automation/AutomationPreviewFrameRendering.h"

namespace kestrovane {

// project.preview's frames drawn the way an export draws them: the screenshot through the image
// exporter's render, the video frame decoded at its exact time and composed by the export compositor,
// both at the export preview's thumbnail sizes. Stateless; safe to call from several threads at once.
class AutomationPreviewFrameRenderer final : public AutomationPreviewFrameRendering {
public:
    std::optional<QImage> renderScreenshotFrame(const ScreenshotCopies&, int maxWidth) const override;
    std::optional<QImage> renderVideoFrame(const Project&, ExportPreset, double timelineTime, int maxWidth, std::stop_token stop) const override;
};

}
