#include "app/ui/editor/preview/VideoPreviewDiagnostics.h"

#include "app/editor/EditorPreviewCoordinator.h"
#include "app/editor/EditorViewModel.h"
#include "app/editor/playback/EditorPlayback.h"

namespace kestrovane::VideoPreviewDiagnostics {

std::string playbackModeName(const EditorViewModel& viewModel)
{
    if (*viewModel.playback().isPreviewScrubbing())
        return "scrubbing";
    if (*viewModel.playback().isPlaying())
        return "playing";
    if (!viewModel.previewCoordinator().activePreviewInteractions.empty())
        return "editing";
    return "idle";
}

}
