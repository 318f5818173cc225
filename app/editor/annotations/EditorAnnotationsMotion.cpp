#include "app/editor/annotations/EditorAnnotations.h"

#include "app/editor/annotations/editing/MosaicMarks.h"
#include "app/editor/core/EditorCore.h"

#include <algorithm>
#include <unordered_set>

namespace kestrovane {

namespace {

bool takesMotion(const Annotation& annotation) { return annotation.videoTiming && !isMosaic(annotation); }

}

// A selected annotation speaks for its whole chip: the motion of a chip's members is one choice.
std::vector<Uuid> EditorAnnotations::videoAnnotationMotionTargets() const
{
    const auto members = selectedVideoAnnotationChipMembers();
    std::unordered_set<Uuid> candidates(members.begin(), members.end());
    const bool everyMark = candidates.empty() && !selectedAnnotation();
    if (candidates.empty() && !everyMark) {
        const Uuid selected = *m_selectedAnnotationId.get();
        const auto chips = allVideoAnnotationChips();
        const auto chip = std::ranges::find_if(chips,
            [&](const VideoAnnotationChip& each) { return std::ranges::find(each.memberIDs, selected) != each.memberIDs.end(); });
        if (chip == chips.end())
            candidates.insert(selected);
        else
            candidates.insert(chip->memberIDs.begin(), chip->memberIDs.end());
    }
    std::vector<Uuid> targets;
    for (const auto& annotation : m_core.project->annotations) {
        if (takesMotion(annotation) && (everyMark || candidates.contains(annotation.id)))
            targets.push_back(annotation.id);
    }
    return targets;
}

bool EditorAnnotations::isVideoAnnotationMotionScopeEveryMark() const
{
    return m_selectedVideoAnnotationChipMemberIDs->empty() && !selectedAnnotation();
}

bool EditorAnnotations::isMosaicAnnotation(const Uuid& id) const
{
    const auto found = std::ranges::find(m_core.project->annotations, id, &Annotation::id);
    return found != m_core.project->annotations.end() && isMosaic(*found);
}

// A member the project no longer has is no mosaic, so a stale member set keeps the motion control.
bool EditorAnnotations::isVideoAnnotationSelectionOnlyMosaics() const
{
    const auto& members = *m_selectedVideoAnnotationChipMemberIDs;
    if (!members.empty())
        return std::ranges::all_of(members, [&](const Uuid& id) { return isMosaicAnnotation(id); });
    const auto selected = selectedAnnotation();
    return selected && isMosaic(*selected);
}

std::optional<VideoAnnotationTiming::Entrance> EditorAnnotations::effectiveVideoAnnotationEntrance() const
{
    const auto targetList = videoAnnotationMotionTargets();
    const std::unordered_set<Uuid> targets(targetList.begin(), targetList.end());
    std::optional<VideoAnnotationTiming::Entrance> common;
    for (const auto& annotation : m_core.project->annotations) {
        if (!annotation.videoTiming || !targets.contains(annotation.id))
            continue;
        if (common && *common != annotation.videoTiming->entrance)
            return std::nullopt;
        common = annotation.videoTiming->entrance;
    }
    return common ? *common : *m_defaultVideoAnnotationEntrance;
}

// Mosaics keep the entrance none whatever is asked.
void EditorAnnotations::setVideoAnnotationEntrance(VideoAnnotationTiming::Entrance entrance, const std::vector<Uuid>& ids)
{
    if (m_core.project->mediaKind != MediaKind::video)
        return;
    settleVideoAnnotationEditing();

    auto changed = changeListedVideoAnnotations(
        ids, [&](const Annotation& annotation) { return takesMotion(annotation) && annotation.videoTiming->entrance != entrance; },
        [&](Annotation& annotation) { annotation.videoTiming->entrance = entrance; });
    if (!changed)
        return;
    registerVideoAnnotationEdit("Change Annotation Motion", std::move(changed->before), std::move(changed->after));
    m_core.stampUpdatedAt();
    syncEditSnapshotToSelection();
}

// The scope is read before anything changes: the entrance change itself must not move it.
void EditorAnnotations::applyVideoAnnotationEntrance(VideoAnnotationTiming::Entrance entrance)
{
    const auto targets = videoAnnotationMotionTargets();
    const bool everyMark = isVideoAnnotationMotionScopeEveryMark();
    m_defaultVideoAnnotationEntrance.set(entrance);
    if (targets.empty())
        return;
    setVideoAnnotationEntrance(entrance, targets);
    previewVideoAnnotationMotion(everyMark ? videoAnnotationMotionPreviewChipMembers() : targets);
}

void EditorAnnotations::applyVideoAnnotationEntrance(VideoAnnotationTiming::Entrance entrance, const std::vector<Uuid>& to)
{
    m_defaultVideoAnnotationEntrance.set(entrance);
    if (to.empty())
        return;
    setVideoAnnotationEntrance(entrance, to);
    previewVideoAnnotationMotion(to);
}

}
