#include "app/editor/annotations/EditorAnnotations.h"

#include "app/editor/core/EditorCore.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace kestrovane {

namespace {

using DisplayRange = VideoAnnotationTiming::DisplayRange;

// A chip is never made shorter than this, unless the whole timeline is.
constexpr double shortestTimingSeconds = 0.1;
// An edge this close to where it was counts as not moved.
constexpr double edgeTolerance = 0.000000001;
// A drag that keeps the length within this is a move, not a resize.
constexpr double lengthTolerance = 0.000001;
// Setting an edge to the playhead must leave at least the shortest length, less a rounding margin.
constexpr double shortestEdgeToPlayheadSeconds = 0.099999999;

// The requested range kept inside the bounds and at least the shortest length. A move keeps its
// length and is pushed back inside as a whole; a range still too short grows at its end, unless only
// its start was dragged.
DisplayRange constrainedTimingRange(const VideoAnnotationTimingEdit& edit, double start, double end)
{
    const double lower = edit.displayBounds.lowerBound;
    const double upper = edit.displayBounds.upperBound;
    const DisplayRange& original = edit.originalDisplayRange;
    const double minimum = std::min(upper - lower, shortestTimingSeconds);
    const bool startMoved = std::abs(start - original.lowerBound) > edgeTolerance;
    const bool endMoved = std::abs(end - original.upperBound) > edgeTolerance;
    const double length = original.upperBound - original.lowerBound;

    DisplayRange range;
    if (startMoved && endMoved && std::abs((end - start) - length) < lengthTolerance) {
        range.lowerBound = std::min(std::max(lower, upper - length), std::max(start, lower));
        range.upperBound = std::min(upper, range.lowerBound + length);
    } else {
        range.lowerBound = std::min(upper - minimum, std::max(start, lower));
        range.upperBound = std::max(lower + minimum, std::min(end, upper));
    }
    if (range.upperBound - range.lowerBound < minimum) {
        if (!startMoved || endMoved)
            range.upperBound = range.lowerBound + minimum;
        else
            range.lowerBound = range.upperBound - minimum;
    }
    return range;
}

const Annotation* firstAnnotation(const std::vector<Annotation>& annotations, const Uuid& id)
{
    const auto found = std::ranges::find(annotations, id, &Annotation::id);
    return found == annotations.end() ? nullptr : &*found;
}

}

// An annotation picked out of a group on the canvas is retimed alone.
std::vector<Uuid> EditorAnnotations::videoAnnotationTimingTargets(const VideoAnnotationChip& chip) const
{
    const auto selected = m_selectedAnnotationId.get();
    if (chip.memberIDs.size() > 1 && *m_selectedAnnotationOrigin == AnnotationSelectionOrigin::canvas && selected
        && std::ranges::find(chip.memberIDs, *selected) != chip.memberIDs.end())
        return { *selected };
    return chip.memberIDs;
}

std::vector<Uuid> EditorAnnotations::videoAnnotationSelectionTimingTargets() const
{
    if (auto members = selectedVideoAnnotationChipMembers(); !members.empty())
        return members;
    const auto selected = m_selectedAnnotationId.get();
    if (!selected)
        return {};
    for (const auto& chip : allVideoAnnotationChips()) {
        if (std::ranges::find(chip.memberIDs, *selected) != chip.memberIDs.end())
            return videoAnnotationTimingTargets(chip);
    }
    return { *selected };
}

std::optional<VideoAnnotationTimingEdit> EditorAnnotations::makeVideoAnnotationTimingEdit(const std::vector<Uuid>& ids) const
{
    const std::unordered_set<Uuid> requested(ids.begin(), ids.end());
    std::unordered_set<Uuid> collectedIDs;
    VideoAnnotationTimingEdit edit;
    for (const auto& annotation : m_core.project->annotations) {
        if (!requested.contains(annotation.id) || !collectedIDs.insert(annotation.id).second)
            continue;
        edit.ids.push_back(annotation.id);
        edit.originals.push_back(annotation);
    }
    if (edit.originals.empty() || edit.originals.size() != requested.size())
        return std::nullopt;
    if (!std::ranges::all_of(edit.originals, [](const Annotation& annotation) { return annotation.videoTiming.has_value(); }))
        return std::nullopt;
    const auto& clips = m_core.project->clips;
    const auto firstRange = edit.originals.front().videoTiming->displayRange(clips);
    const double duration = VideoAnnotationTiming::timelineDuration(clips);
    if (!firstRange || !std::isfinite(duration) || !(duration > 0))
        return std::nullopt;
    edit.id = Uuid::random();
    edit.displayBounds = { 0, duration };
    edit.originalDisplayRange = *firstRange;
    edit.restorePlayheadTime = m_host.playbackDisplayTime();
    return edit;
}

// Pending input and the entrance preview are settled and playback paused even when no edit results.
std::optional<VideoAnnotationTimingEdit> EditorAnnotations::beginVideoAnnotationTimingEdit(const std::vector<Uuid>& ids)
{
    if (m_core.project->mediaKind != MediaKind::video)
        return std::nullopt;
    settleVideoAnnotationEditing();
    pauseForVideoAnnotationEditing();
    auto edit = makeVideoAnnotationTimingEdit(ids);
    if (!edit)
        return std::nullopt;
    setActiveVideoAnnotationTimingEditID(edit->id);
    return edit;
}

// Every target gets the same source range: the members of one chip share one timing. An edge that did
// not move keeps the first original's exact source time, so a drag that ends where it began changes
// nothing.
void EditorAnnotations::updateVideoAnnotationTimingEdit(const VideoAnnotationTimingEdit& edit, double displayStart, double displayEnd)
{
    if (!std::isfinite(displayStart) || !std::isfinite(displayEnd))
        return;
    if (edit.originals.empty() || !edit.originals.front().videoTiming)
        return;
    const auto& clips = m_core.project->clips;
    if (clips.empty())
        return;
    const DisplayRange range = constrainedTimingRange(edit, displayStart, displayEnd);
    const auto& original = *edit.originals.front().videoTiming;
    const double sourceStart = std::abs(range.lowerBound - edit.originalDisplayRange.lowerBound) <= edgeTolerance
        ? original.sourceStart
        : VideoAnnotationTiming::sourceTimeOfDisplayStart(range.lowerBound, clips);
    const double sourceEnd = std::abs(range.upperBound - edit.originalDisplayRange.upperBound) <= edgeTolerance
        ? original.sourceEnd
        : VideoAnnotationTiming::sourceTimeOfDisplayEnd(range.upperBound, clips);
    if (sourceStart < sourceEnd)
        applyVideoAnnotationSourceTiming(edit.ids, sourceStart, sourceEnd);
}

// A live write: visible at once in the lane and the preview, with neither an undo step nor a new
// modification date until the edit is committed.
void EditorAnnotations::applyVideoAnnotationSourceTiming(const std::vector<Uuid>& ids, double sourceStart, double sourceEnd)
{
    const auto& clips = m_core.project->clips;
    const auto anchor = std::ranges::find_if(
        clips, [&](const Clip& clip) { return rangesOverlap(clip.sourceStart, clip.sourceEnd, sourceStart, sourceEnd); });
    const std::unordered_set<Uuid> targets(ids.begin(), ids.end());
    auto annotations = m_core.project->annotations;
    bool changed = false;
    for (auto& annotation : annotations) {
        auto& timing = annotation.videoTiming;
        if (!timing || !targets.contains(annotation.id) || (timing->sourceStart == sourceStart && timing->sourceEnd == sourceEnd))
            continue;
        timing->sourceStart = sourceStart;
        timing->sourceEnd = sourceEnd;
        if (anchor != clips.end())
            timing->clipID = anchor->id;
        changed = true;
    }
    if (changed)
        m_core.updateProject([&](Project& edited) { edited.annotations = std::move(annotations); });
}

void EditorAnnotations::endVideoAnnotationTimingEdit(const VideoAnnotationTimingEdit& edit)
{
    if (m_activeVideoAnnotationTimingEditID == edit.id)
        setActiveVideoAnnotationTimingEditID(std::nullopt);
}

void EditorAnnotations::commitVideoAnnotationTimingEdit(const VideoAnnotationTimingEdit& edit)
{
    endVideoAnnotationTimingEdit(edit);
    std::vector<Annotation> current;
    for (const auto& id : edit.ids) {
        if (const auto* annotation = firstAnnotation(m_core.project->annotations, id))
            current.push_back(*annotation);
    }
    if (current.size() == edit.originals.size() && current != edit.originals) {
        registerVideoAnnotationEdit("Change Annotation Timing", edit.originals, std::move(current));
        m_core.stampUpdatedAt();
    }
    syncEditSnapshotToSelection();
}

// The playhead is the caller's to return.
void EditorAnnotations::cancelVideoAnnotationTimingEdit(const VideoAnnotationTimingEdit& edit)
{
    endVideoAnnotationTimingEdit(edit);
    auto annotations = m_core.project->annotations;
    bool replaced = false;
    for (const auto& original : edit.originals) {
        const auto found = std::ranges::find(annotations, original.id, &Annotation::id);
        if (found == annotations.end() || *found == original)
            continue;
        *found = original;
        replaced = true;
    }
    if (replaced)
        m_core.updateProject([&](Project& restored) { restored.annotations = std::move(annotations); });
}

// Neither pauses nor marks an edit active: the change is made and committed at once.
void EditorAnnotations::setVideoAnnotationTimingEdgeToPlayhead(VideoAnnotationTimingEdge edge)
{
    if (m_core.project->mediaKind != MediaKind::video || m_activeVideoAnnotationTimingEditID)
        return;
    finishVideoAnnotationTextInput();
    const auto targets = videoAnnotationSelectionTimingTargets();
    if (targets.empty())
        return;
    flushPendingAnnotationEdit();
    finishVideoAnnotationMotionPreview();
    const auto edit = makeVideoAnnotationTimingEdit(targets);
    if (!edit)
        return;
    const double playhead = m_host.playbackDisplayTime();
    if (!(edit->displayBounds.lowerBound <= playhead && playhead <= edit->displayBounds.upperBound))
        return;
    const DisplayRange range = edge == VideoAnnotationTimingEdge::end
        ? DisplayRange { edit->originalDisplayRange.lowerBound, playhead }
        : DisplayRange { playhead, edit->originalDisplayRange.upperBound };
    if (range.upperBound - range.lowerBound < shortestEdgeToPlayheadSeconds)
        return;
    updateVideoAnnotationTimingEdit(*edit, range.lowerBound, range.upperBound);
    commitVideoAnnotationTimingEdit(*edit);
}

// Only the start and the end of a drag change what Undo, Redo and the timeline offer; the drag's
// own moves announce nothing.
void EditorAnnotations::setActiveVideoAnnotationTimingEditID(std::optional<Uuid> editID)
{
    if (m_activeVideoAnnotationTimingEditID.has_value() != editID.has_value())
        m_core.objectWillChange().emit();
    m_activeVideoAnnotationTimingEditID = std::move(editID);
}

}
