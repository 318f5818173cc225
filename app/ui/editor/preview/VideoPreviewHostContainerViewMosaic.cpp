#include "app/ui/editor/preview/VideoPreviewHostContainerView.h"

#include "app/editor/EditorViewModel.h"
#include "app/model/timeline/TimeMapping.h"
#include "app/model/tracks/VideoMosaicTrack.h"
#include "app/ui/editor/preview/VideoPreviewFrameSource.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

std::optional<VideoMosaicTrack> VideoPreviewHostContainerView::videoMosaicTrack(const EditorViewModel& viewModel) const
{
    const Project& project = *viewModel.project;
    const auto isMosaic = [](const Annotation& annotation) { return std::holds_alternative<Annotation::Mosaic>(annotation.kind); };
    if (project.mediaKind != MediaKind::video || std::ranges::none_of(project.annotations, isMosaic))
        return std::nullopt;
    return VideoMosaicTrack(project);
}

// At the display time of the render host time, and at the decoded frame's own time when it has one;
// a region active at both is listed once.
std::vector<Rect> VideoPreviewHostContainerView::activeVideoMosaicRects(const EditorViewModel& viewModel, const VideoMosaicTrack& track,
    double hostTime) const
{
    std::vector<double> times { previewRenderedDisplayTime(viewModel, hostTime) };
    if (const double frameTime = m_frameSource->lastItemTime(); std::isfinite(frameTime))
        times.push_back(TimeMapping::compositionToDisplay(frameTime, viewModel.project->clips));
    return track.rects(times);
}

}
