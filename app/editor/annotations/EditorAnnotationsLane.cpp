#include "app/editor/annotations/EditorAnnotations.h"

#include "app/editor/annotations/lane/VideoAnnotationSnapping.h"
#include "app/editor/core/EditorCore.h"
#include "app/editor/tools/AnnotationToolDefaults.h"

#include <algorithm>

namespace kestrovane {

namespace {

constexpr double selectedGhostOpacity = 0.35;
constexpr double clickPreviewGhostOpacity = 0.4;
// An arrow drafted at a click shows from this long before the click to this long after it.
constexpr double arrowDraftLeadSeconds = 1.0;
constexpr double arrowDraftTailSeconds = 0.8;

}

std::vector<VideoAnnotationGhost> EditorAnnotations::videoAnnotationGhosts() const
{
    std::vector<VideoAnnotationGhost> ghosts;
    const Project& current = *m_core.project;
    if (current.mediaKind == MediaKind::screenshot)
        return ghosts;
    const auto& members = *m_selectedVideoAnnotationChipMemberIDs;
    const auto selected = m_selectedAnnotationId.get();
    if (selected || !members.empty()) {
        const double playhead = m_host.playbackDisplayTime();
        for (const auto& annotation : current.annotations) {
            if (annotation.id != selected && !members.contains(annotation.id))
                continue;
            if (!annotation.videoTiming)
                continue;
            const auto range = annotation.videoTiming->displayRange(current.clips);
            if (range && (playhead < range->lowerBound || playhead >= range->upperBound))
                ghosts.push_back({ annotation, selectedGhostOpacity });
        }
    }
    if (const auto& preview = *m_videoAnnotationClickPreview)
        ghosts.push_back({ preview->arrow, clickPreviewGhostOpacity });
    return ghosts;
}

const VideoAnnotationChipLayoutResult& EditorAnnotations::videoAnnotationChipLayout() const
{
    return m_laneCache.layout(m_core.project->annotations, m_core.project->clips);
}

const std::vector<VideoAnnotationClickMarker>& EditorAnnotations::videoAnnotationClickMarkers() const
{
    const Project& current = *m_core.project;
    const auto& events = m_host.clickEvents(current.cursorMotionSmoothingEnabled);
    return m_laneCache.clickMarkers(events, current.clips, m_host.effectiveVideoCropRect());
}

std::vector<VideoAnnotationChip> EditorAnnotations::allVideoAnnotationChips() const
{
    const auto& layout = videoAnnotationChipLayout();
    std::vector<VideoAnnotationChip> chips = layout.chips;
    chips.insert(chips.end(), layout.hiddenChips.begin(), layout.hiddenChips.end());
    return chips;
}

// The freeze takes the rows as the lane shows them now, so the layout is brought up to date first.
void EditorAnnotations::beginVideoAnnotationRowFreeze()
{
    videoAnnotationChipLayout();
    m_laneCache.freezeRows();
}

// Nothing published changed, but the lane must redraw with the rows laid out afresh.
void EditorAnnotations::endVideoAnnotationRowFreeze()
{
    if (m_laneCache.endRowFreeze())
        m_core.objectWillChange().emit();
}

std::optional<VideoAnnotationArrowDraft> EditorAnnotations::videoAnnotationArrowDraft(const VideoAnnotationClickMarker& marker) const
{
    const auto& clips = m_core.project->clips;
    const double duration = VideoAnnotationTiming::timelineDuration(clips);
    const double clickTime = marker.displayTime;
    if (!(clickTime >= 0 && clickTime < duration))
        return std::nullopt;
    const VideoAnnotationTiming::DisplayRange range { std::max(clickTime - arrowDraftLeadSeconds, 0.0),
        std::min(clickTime + arrowDraftTailSeconds, duration) };
    auto timing = VideoAnnotationTiming::fromDisplayRange(range, clips, *m_defaultVideoAnnotationEntrance);
    if (!timing)
        return std::nullopt;
    const auto endpoints = VideoAnnotationSnapping::arrowEndpoints(marker.position, m_host.effectiveVideoCropRect());
    Annotation arrow {
        .id = Uuid::random(),
        .kind = Annotation::Arrow { endpoints.tail, endpoints.tip },
        .color = *m_host.toolDefaults().arrowColor(),
        .lineWidth = *m_host.toolDefaults().arrowLineWidth(),
        .textBackground = true,
        .videoTiming = std::move(timing),
    };
    return VideoAnnotationArrowDraft { std::move(arrow), range };
}

// The preview borrows the scrub state, so the player's time reports do not move the playhead back
// while it rests on the click.
void EditorAnnotations::beginVideoAnnotationClickPreview(const VideoAnnotationClickMarker& marker)
{
    if (m_core.project->mediaKind == MediaKind::screenshot)
        return;
    const auto shown = *m_videoAnnotationClickPreview;
    if (shown && shown->markerID == marker.id)
        return;
    if (!shown && m_host.isPlaybackEngaged())
        return;
    auto draft = videoAnnotationArrowDraft(marker);
    if (!draft) {
        endVideoAnnotationClickPreview(true);
        return;
    }
    const double restoreTime = shown ? shown->restoreTime : m_host.playbackDisplayTime();
    if (!shown)
        m_host.beginPreviewScrub();
    m_videoAnnotationClickPreview.set(VideoAnnotationClickPreview { marker.id, restoreTime, std::move(draft->arrow) });
    m_host.seek(marker.displayTime);
}

void EditorAnnotations::endVideoAnnotationClickPreview(bool restoringPlayhead)
{
    const auto shown = *m_videoAnnotationClickPreview;
    if (!shown)
        return;
    m_videoAnnotationClickPreview.set(std::nullopt);
    if (restoringPlayhead)
        m_host.seek(shown->restoreTime);
    m_host.endPreviewScrub();
}

// While playback runs the playhead moves under the drag, so it is no place to snap to.
std::vector<VideoAnnotationSnapTarget> EditorAnnotations::videoAnnotationSnapTargets(const std::unordered_set<Uuid>& excluding) const
{
    const Project& current = *m_core.project;
    const std::optional<double> playhead = m_host.isPlaying() ? std::nullopt : std::optional(m_host.playbackDisplayTime());
    return VideoAnnotationSnapping::targets(playhead, current.clips, current.zoomSpans, videoAnnotationClickMarkers(),
        current.annotations, m_host.shownCaptionEdges(), excluding);
}

}
