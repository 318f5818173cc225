#include "app/ui/editor/preview/VideoPreviewHostContainerView.h"

#include "app/editor/EditorViewModel.h"

namespace kestrovane {

// The caption of the rendered time over the whole canvas, kept above the keystroke badges while they
// are on, whether or not keystrokes were recorded.
void VideoPreviewHostContainerView::updateCaptionOverlay(double hostTime)
{
    const auto viewModel = m_viewModel.lock();
    if (!viewModel)
        return;
    const Project& project = *viewModel->project;
    const std::optional<double> keystrokeScale = project.keystrokeOverlayEnabled ? std::optional(project.keystrokeOverlayScale) : std::nullopt;
    m_captionOverlay.update(previewRenderedDisplayTime(*viewModel, hostTime), m_keystrokeHostView->bounds().size(), currentDisplayScale(),
        keystrokeScale);
}

}
