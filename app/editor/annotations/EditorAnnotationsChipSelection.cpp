#include "app/editor/annotations/EditorAnnotations.h"

#include "app/editor/core/EditorCore.h"

#include <algorithm>
#include <unordered_set>

namespace kestrovane {

// An annotation picked out of a group on the canvas stands alone; chosen any other way it speaks for
// the whole chip.
VideoAnnotationChipSelectionState EditorAnnotations::videoAnnotationChipSelectionState(const VideoAnnotationChip& chip) const
{
    const auto& selected = *m_selectedAnnotationId;
    if (selected && std::ranges::find(chip.memberIDs, *selected) != chip.memberIDs.end()) {
        if (chip.memberIDs.size() == 1 || *m_selectedAnnotationOrigin == AnnotationSelectionOrigin::placed)
            return VideoAnnotationChipSelectionState::selected;
        return VideoAnnotationChipSelectionState::partial;
    }
    const auto& members = *m_selectedVideoAnnotationChipMemberIDs;
    if (members.empty())
        return VideoAnnotationChipSelectionState::none;
    const bool containsEveryMember = std::ranges::all_of(chip.memberIDs, [&](const Uuid& id) { return members.contains(id); });
    return containsEveryMember ? VideoAnnotationChipSelectionState::selected : VideoAnnotationChipSelectionState::none;
}

// A chip whose annotations are all gone is stale: nothing happens, not even the pause.
void EditorAnnotations::selectVideoAnnotationChip(const VideoAnnotationChip& chip)
{
    if (m_core.project->mediaKind != MediaKind::video)
        return;
    std::unordered_set<Uuid> projectIDs;
    for (const auto& annotation : m_core.project->annotations)
        projectIDs.insert(annotation.id);
    std::vector<Uuid> present;
    for (const auto& id : chip.memberIDs) {
        if (projectIDs.contains(id))
            present.push_back(id);
    }
    if (present.empty())
        return;
    finishVideoAnnotationTextInput();
    finishVideoAnnotationMotionPreview();
    pauseForVideoAnnotationEditing();
    if (m_host.activeDrawTool() == DrawTool::crop)
        m_host.cancelCropEditing();
    m_host.leaveSplitMode();
    m_host.clearClipSelection();
    m_host.clearZoomSpanSelection();
    m_host.setActiveDrawTool(DrawTool::select);
    seekIntoVideoAnnotationRangeIfOutside(chip.displayRange);
    if (present.size() == 1) {
        selectAnnotation(present.front(), std::nullopt);
        return;
    }
    // The single selection goes first, so the two never stand together.
    selectAnnotation(std::nullopt, std::nullopt);
    m_selectedVideoAnnotationChipMemberIDs.set(std::unordered_set<Uuid>(present.begin(), present.end()));
}

void EditorAnnotations::selectNextHiddenVideoAnnotationChip(const VideoAnnotationOverflow& overflow)
{
    const auto& chips = overflow.chips;
    if (chips.empty())
        return;
    const auto selected = std::ranges::find_if(chips,
        [&](const VideoAnnotationChip& chip) { return videoAnnotationChipSelectionState(chip) != VideoAnnotationChipSelectionState::none; });
    const auto next = selected == chips.end() || std::next(selected) == chips.end() ? chips.begin() : std::next(selected);
    selectVideoAnnotationChip(*next);
}

// Unlike a chip click this keeps crop editing and split mode: it only opens the text for typing.
void EditorAnnotations::beginEditingText(const VideoAnnotationChip& inVideoAnnotationChip)
{
    const auto& chip = inVideoAnnotationChip;
    if (m_core.project->mediaKind != MediaKind::video || chip.memberIDs.empty())
        return;
    std::unordered_set<Uuid> textIDs;
    for (const auto& annotation : m_core.project->annotations) {
        if (std::holds_alternative<Annotation::Text>(annotation.kind))
            textIDs.insert(annotation.id);
    }
    const auto textID = std::ranges::find_if(chip.memberIDs, [&](const Uuid& id) { return textIDs.contains(id); });
    if (textID == chip.memberIDs.end())
        return;
    finishVideoAnnotationTextInput();
    finishVideoAnnotationMotionPreview();
    pauseForVideoAnnotationEditing();
    m_host.setActiveDrawTool(DrawTool::select);
    seekIntoVideoAnnotationRangeIfOutside(chip.displayRange);
    selectAnnotation(*textID, std::nullopt);
    m_videoAnnotationTextEditRequest.set(*textID);
}

// The host clock is read once, so the pause lands exactly where the viewer saw the playhead.
void EditorAnnotations::pauseForVideoAnnotationEditing()
{
    if (!m_host.isPlayingOrMeantToPlay())
        return;
    m_host.pause();
}

}
