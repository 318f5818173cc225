#include "app/automation/AppStateAutomation.h"

#include "app/editor/EditorViewModel.h"

#include <cmath>

namespace kestrovane {

AutomationProjectInfo::ExportInfo AppStateAutomation::automationExportInfo(const EditorViewModel& editor)
{
    AutomationProjectInfo::ExportInfo info;
    info.format = std::string(rawValue(editor.exportFormatForMediaKind()));
    info.resolution = std::string(rawValue(*editor.exportResolution));
    info.resolutionScale = std::string(automationResolutionLabel(*editor.exportResolution));
    info.quality = *editor.exportVideoQualityPercent;
    info.gifQuality = *editor.exportGifQualityPercent;
    info.gifLoop = *editor.gifLoopMode == GIFLoopMode::once ? "once" : "infinite";

    std::optional<Size> outputSize;
    if (editor.project->mediaKind == MediaKind::screenshot) {
        info.scale = std::string(rawValue(*editor.imageExportScalePreset));
        info.jpegQuality = std::round(*editor.jpegQuality * 100);
        outputSize = editor.imageExportedPixelSize(*editor.imageExportScalePreset);
    } else if (auto plan = editor.videoExportRenderPlan(*editor.exportResolution)) {
        outputSize = plan->renderSize;
    }
    if (outputSize) {
        info.widthPx = std::round(outputSize->width);
        info.heightPx = std::round(outputSize->height);
    }
    return info;
}

}
