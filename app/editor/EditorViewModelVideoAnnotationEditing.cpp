#include "app/editor/EditorViewModel.h"

#include "app/editor/PreviewPlayer.h"
#include "app/editor/annotations/VideoAnnotationChipKey.h"
#include "app/model/timeline/TimeMapping.h"
#include "platform/exec/Clock.h"
#include "platform/text/Localizer.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace kestrovane {

namespace {

// A new annotation shows this long from the playhead, and never shorter than the minimum.
constexpr double newAnnotationSeconds = 3.0;
constexpr double shortestNewAnnotationSeconds = 0.5;
// A new mosaic starts at least this far before the end of the timeline.
constexpr double newMosaicLeadSeconds = 0.1;
constexpr double duplicateFallbackOffsetSeconds = 0.5;
// A revealed annotation is shown this far inside its range, clear of its first frame's edge.
constexpr double revealInsetSeconds = 0.005;

}

// A mosaic hides its region to the end of the video; any other annotation gets a short stretch from
// the playhead, moved back when the timeline ends too soon.
std::optional<Annotation> EditorViewModel::prepareVideoAnnotation(const Annotation& annotation)
{
    if (project->mediaKind == MediaKind::screenshot)
        return annotation;
    const auto& clips = project->clips;
    const double duration = VideoAnnotationTiming::timelineDuration(clips);
    if (!std::isfinite(duration) || duration <= 0)
        return std::nullopt;
    const double playhead = TimeMapping::compositionToDisplay(
        currentPlaybackCompositionTime(m_services.mainExecutor->clock().continuousNow()), clips);
    const double start = std::isnan(playhead) ? 0 : std::min(std::max(playhead, 0.0), std::max(duration - newMosaicLeadSeconds, 0.0));

    Annotation prepared = annotation;
    if (std::holds_alternative<Annotation::Mosaic>(annotation.kind)) {
        const auto timing = VideoAnnotationTiming::fromDisplayRange({ start, duration }, clips, VideoAnnotationTiming::Entrance::none);
        prepared.videoTiming = timing ? std::optional(timing->reachingTrimmedTimelineEdges(clips)) : std::nullopt;
    } else {
        VideoAnnotationTiming::DisplayRange range { start, std::min(start + newAnnotationSeconds, duration) };
        if (range.upperBound - range.lowerBound < shortestNewAnnotationSeconds)
            range = { std::max(duration - shortestNewAnnotationSeconds, 0.0), duration };
        prepared.videoTiming = VideoAnnotationTiming::fromDisplayRange(range, clips, *defaultVideoAnnotationEntrance);
    }
    if (!prepared.videoTiming)
        return std::nullopt;
    return prepared;
}

void EditorViewModel::revealNewVideoAnnotation(const Annotation& annotation)
{
    if (!annotation.videoTiming)
        return;
    const auto range = annotation.videoTiming->displayRange(project->clips);
    if (!range)
        return;
    const double playhead = TimeMapping::compositionToDisplay(
        currentPlaybackCompositionTime(m_services.mainExecutor->clock().continuousNow()), project->clips);
    if (!(playhead >= range->lowerBound && playhead < range->upperBound))
        seekToDisplayTime(range->lowerBound + std::min(0.5 * (range->upperBound - range->lowerBound), revealInsetSeconds));
    selectAnnotation(annotation.id, std::nullopt);
}

// The playhead moves at once; the player follows with an exact seek.
void EditorViewModel::seekToDisplayTime(double displayTime)
{
    const double compositionTime = TimeMapping::displayToComposition(displayTime, project->clips);
    currentTime.set(compositionTime);
    if (m_player)
        m_player->seek(compositionTime, 0, 0);
    reanchorPlaybackDisplayClock(m_services.mainExecutor->clock().continuousNow());
}

void EditorViewModel::activateVideoAnnotationTool(DrawTool tool)
{
    if (project->mediaKind != MediaKind::video || tool == DrawTool::crop)
        return;
    finishVideoAnnotationTextInput();
    finishVideoAnnotationMotionPreview();
    if (*isPlaying)
        pauseForVideoAnnotationEditing();
    // Leaving crop editing drops the rectangle being edited without applying it.
    if (activeDrawTool.get() == DrawTool::crop)
        cropRect.set(std::nullopt);
    selectAnnotation(std::nullopt, std::nullopt);
    selectedClipId.set(std::nullopt);
    selectedZoomSpanId.set(std::nullopt);
    activeDrawTool.set(tool);
}

// Annotations are drawn over a still frame: the playhead stays where the viewer saw it.
void EditorViewModel::pauseForVideoAnnotationEditing()
{
    if (!*isPlaying && playbackIntent == PlaybackIntent::paused)
        return;
    finishVideoAnnotationMotionPreview();
    const double hostTime = m_services.mainExecutor->clock().continuousNow();
    const double position = currentPlaybackCompositionTime(hostTime);
    if (*isPreviewScrubbing)
        isPreviewScrubbing.set(false);
    if (m_player)
        m_player->pause();
    playbackIntent = PlaybackIntent::paused;
    isPlaying.set(false);
    currentTime.set(position);
    reanchorPlaybackDisplayClock(hostTime);
}

// The editor plays no entrance-motion preview of its own yet, so there is none to stop.
void EditorViewModel::finishVideoAnnotationMotionPreview() { }

// Sources of one chip get one common new stretch, so their copies form one chip again.
void EditorViewModel::duplicateVideoAnnotations(const std::vector<Uuid>& ids)
{
    if (project->mediaKind != MediaKind::video)
        return;
    finishVideoAnnotationTextInput();
    flushPendingAnnotationEdit();
    const auto& clips = project->clips;
    const double duration = VideoAnnotationTiming::timelineDuration(clips);
    std::unordered_map<VideoAnnotationChipKey, VideoAnnotationTiming> placedByKey;
    std::vector<Annotation> copies;
    for (const auto& source : project->annotations) {
        if (!source.videoTiming || std::ranges::find(ids, source.id) == ids.end())
            continue;
        const auto key = VideoAnnotationChipKey::of(source);
        auto placed = placedByKey.find(key);
        if (placed == placedByKey.end()) {
            const auto range = source.videoTiming->displayRange(clips);
            if (!range || !(duration > 0))
                continue;
            const auto placement = VideoAnnotationTiming::duplicatePlacement(*range, { 0, duration }, duplicateFallbackOffsetSeconds);
            const auto timing = VideoAnnotationTiming::fromDisplayRange(placement, clips, source.videoTiming->entrance);
            if (!timing)
                continue;
            placed = placedByKey.emplace(key, *timing).first;
        }
        Annotation copy = source;
        copy.id = Uuid::random();
        copy.videoTiming = placed->second;
        copy.videoTiming->entrance = source.videoTiming->entrance;
        copy.videoTiming->unknownRawValues = source.videoTiming->unknownRawValues;
        copies.push_back(std::move(copy));
    }
    if (copies.empty())
        return;
    pauseForVideoAnnotationEditing();

    auto before = annotationListState();
    const auto chipMembersBefore = *selectedVideoAnnotationChipMemberIDs;
    updateProject([&](Project& changed) { changed.annotations.insert(changed.annotations.end(), copies.begin(), copies.end()); });
    stampUpdatedAt();
    activeDrawTool.set(DrawTool::select);
    std::unordered_set<Uuid> copyIDs;
    for (const auto& copy : copies)
        copyIDs.insert(copy.id);
    if (copies.size() == 1) {
        selectAnnotation(copies.front().id, std::nullopt);
    } else {
        selectAnnotation(std::nullopt, std::nullopt);
        selectedVideoAnnotationChipMemberIDs.set(copyIDs);
    }
    auto after = annotationListState();
    const auto chipMembersAfter = *selectedVideoAnnotationChipMemberIDs;
    if (const auto range = copies.front().videoTiming->displayRange(clips)) {
        const double playhead = TimeMapping::compositionToDisplay(
            currentPlaybackCompositionTime(m_services.mainExecutor->clock().continuousNow()), clips);
        if (!(playhead >= range->lowerBound && playhead <= range->upperBound))
            seekToDisplayTime(range->lowerBound + std::min(0.5 * (range->upperBound - range->lowerBound), revealInsetSeconds));
    }
    registerUndoRedo(
        Localizer::shared().localizedString("Duplicate Annotation"),
        [before = std::move(before), chipMembersBefore](EditorViewModel& editor) {
            editor.restoreAnnotationListState(before);
            editor.selectedVideoAnnotationChipMemberIDs.set(chipMembersBefore);
        },
        [after = std::move(after), chipMembersAfter](EditorViewModel& editor) {
            editor.restoreAnnotationListState(after);
            editor.selectedVideoAnnotationChipMemberIDs.set(chipMembersAfter);
        });
    m_objectWillChange.emit();
}

// The crop being edited starts from the crop the project has, the whole frame when it has none.
void EditorViewModel::beginVideoCropMode()
{
    finishAnnotationEditing();
    isSplitModeEnabled.set(false);
    const auto& crop = project->videoCropRect;
    cropRect.set(crop ? Rect { crop->x, crop->y, crop->width, crop->height } : Rect::unit());
    activeDrawTool.set(DrawTool::crop);
}

}
