#include "app/ui/editor/preview/VideoPreviewDiagnostics.h"

#include "app/editor/EditorPreviewCoordinator.h"
#include "app/editor/EditorViewModel.h"

namespace kestrovane::VideoPreviewDiagnostics {

std::string playbackModeName(const EditorViewModel& viewModel)
{
    if (*viewModel.isPreviewScrubbing)
        return "scrubbing";
    if (*viewModel.isPlaying)
        return "playing";
    if (!viewModel.previewCoordinator().activePreviewInteractions.empty())
        return "editing";
    return "idle";
}

}
