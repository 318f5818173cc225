#include "app/editor/EditorViewModel.h"

#include "app/editor/annotations/VideoAnnotationSnapping.h"
#include "app/editor/tools/AnnotationToolDefaults.h"

#include <cmath>

namespace kestrovane {

namespace {

constexpr double selectedGhostOpacity = 0.35;
constexpr double clickPreviewGhostOpacity = 0.4;
// An arrow drafted at a click shows from this long before the click to this long after it.
constexpr double arrowDraftLeadSeconds = 1.0;
constexpr double arrowDraftTailSeconds = 0.8;

}

std::vector<VideoAnnotationGhost> EditorViewModel::videoAnnotationGhosts() const
{
    std::vector<VideoAnnotationGhost> ghosts;
    if (project->mediaKind == MediaKind::screenshot)
        return ghosts;
    const auto& members = *selectedVideoAnnotationChipMemberIDs;
    const auto& selected = *selectedAnnotationId;
    if (selected || !members.empty()) {
        const double playhead = playbackDisplayTime();
        for (const auto& annotation : project->annotations) {
            if (annotation.id != selected && !members.contains(annotation.id))
                continue;
            if (!annotation.videoTiming)
                continue;
            const auto range = annotation.videoTiming->displayRange(project->clips);
            if (range && (playhead < range->lowerBound || playhead >= range->upperBound))
                ghosts.push_back({ annotation, selectedGhostOpacity });
        }
    }
    if (const auto& preview = *videoAnnotationClickPreview)
        ghosts.push_back({ preview->arrow, clickPreviewGhostOpacity });
    return ghosts;
}

const VideoAnnotationChipLayoutResult& EditorViewModel::videoAnnotationChipLayout() const
{
    return m_videoAnnotationLaneCache->layout(project->annotations, project->clips);
}

const std::vector<VideoAnnotationClickMarker>& EditorViewModel::videoAnnotationClickMarkers() const
{
    const auto& events = project->cursorMotionSmoothingEnabled ? cachedClickEvents : cachedRawClickEvents;
    return m_videoAnnotationLaneCache->clickMarkers(events, project->clips, effectiveVideoCropRect());
}

std::vector<VideoAnnotationChip> EditorViewModel::allVideoAnnotationChips() const
{
    const auto& layout = videoAnnotationChipLayout();
    std::vector<VideoAnnotationChip> chips = layout.chips;
    chips.insert(chips.end(), layout.hiddenChips.begin(), layout.hiddenChips.end());
    return chips;
}

// The freeze takes the rows as the lane shows them now, so the layout is brought up to date first.
void EditorViewModel::beginVideoAnnotationRowFreeze()
{
    videoAnnotationChipLayout();
    m_videoAnnotationLaneCache->freezeRows();
}

// Nothing published changed, but the lane must redraw with the rows laid out afresh.
void EditorViewModel::endVideoAnnotationRowFreeze()
{
    if (m_videoAnnotationLaneCache->endRowFreeze())
        m_objectWillChange.emit();
}

std::optional<VideoAnnotationArrowDraft> EditorViewModel::videoAnnotationArrowDraft(const VideoAnnotationClickMarker& marker) const
{
    const auto& clips = project->clips;
    const double duration = VideoAnnotationTiming::timelineDuration(clips);
    const double clickTime = marker.displayTime;
    if (!(clickTime >= 0 && clickTime < duration))
        return std::nullopt;
    const VideoAnnotationTiming::DisplayRange range { std::max(clickTime - arrowDraftLeadSeconds, 0.0),
        std::min(clickTime + arrowDraftTailSeconds, duration) };
    auto timing = VideoAnnotationTiming::fromDisplayRange(range, clips, *defaultVideoAnnotationEntrance);
    if (!timing)
        return std::nullopt;
    const auto endpoints = VideoAnnotationSnapping::arrowEndpoints(marker.position, effectiveVideoCropRect());
    Annotation arrow {
        .id = Uuid::random(),
        .kind = Annotation::Arrow { endpoints.tail, endpoints.tip },
        .color = *m_toolDefaults->arrowColor(),
        .lineWidth = *m_toolDefaults->arrowLineWidth(),
        .textBackground = true,
        .videoTiming = std::move(timing),
    };
    return VideoAnnotationArrowDraft { std::move(arrow), range };
}

// The preview borrows the scrub state, so the player's time reports do not move the playhead back
// while it rests on the click.
void EditorViewModel::beginVideoAnnotationClickPreview(const VideoAnnotationClickMarker& marker)
{
    if (project->mediaKind == MediaKind::screenshot)
        return;
    const auto shown = *videoAnnotationClickPreview;
    if (shown && shown->markerID == marker.id)
        return;
    if (!shown && (*isPlaying || playbackIntent == PlaybackIntent::playing || *isPreviewScrubbing))
        return;
    auto draft = videoAnnotationArrowDraft(marker);
    if (!draft) {
        endVideoAnnotationClickPreview(true);
        return;
    }
    const double restoreTime = shown ? shown->restoreTime : playbackDisplayTime();
    if (!shown)
        beginPreviewScrub();
    videoAnnotationClickPreview.set(VideoAnnotationClickPreview { marker.id, restoreTime, std::move(draft->arrow) });
    seek(marker.displayTime);
}

void EditorViewModel::endVideoAnnotationClickPreview(bool restoringPlayhead)
{
    const auto shown = *videoAnnotationClickPreview;
    if (!shown)
        return;
    videoAnnotationClickPreview.set(std::nullopt);
    if (restoringPlayhead)
        seek(shown->restoreTime);
    endPreviewScrub();
}

}
