#include "app/automation/AppStateAutomation.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/export/EditorExports.h"

#include <cmath>

namespace kestrovane {

AutomationProjectInfo::ExportInfo AppStateAutomation::automationExportInfo(const EditorViewModel& editor)
{
    AutomationProjectInfo::ExportInfo info;
    info.format = std::string(rawValue(editor.exports().exportFormatForMediaKind()));
    info.resolution = std::string(rawValue(*editor.exports().exportResolution()));
    info.resolutionScale = std::string(automationResolutionLabel(*editor.exports().exportResolution()));
    info.quality = *editor.exports().exportVideoQualityPercent();
    info.gifQuality = *editor.exports().exportGifQualityPercent();
    info.gifLoop = *editor.exports().gifLoopMode() == GIFLoopMode::once ? "once" : "infinite";

    std::optional<Size> outputSize;
    if (editor.project->mediaKind == MediaKind::screenshot) {
        info.scale = std::string(rawValue(*editor.exports().imageExportScalePreset()));
        info.jpegQuality = std::round(*editor.exports().jpegQuality() * 100);
        outputSize = editor.exports().imageExportedPixelSize(*editor.exports().imageExportScalePreset());
    } else if (auto plan = editor.exports().videoExportRenderPlan(*editor.exports().exportResolution())) {
        outputSize = plan->renderSize;
    }
    if (outputSize) {
        info.widthPx = std::round(outputSize->width);
        info.heightPx = std::round(outputSize->height);
    }
    return info;
}

}
