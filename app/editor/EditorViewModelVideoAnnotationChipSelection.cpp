#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/zoom/EditorZoom.h"
#include "app/editor/timeline/EditorTimelineModel.h"
#include "app/editor/look/EditorCrop.h"


#include <algorithm>
#include <unordered_set>

namespace kestrovane {

// An annotation picked out of a group on the canvas stands alone; chosen any other way it speaks for
// the whole chip.
VideoAnnotationChipSelectionState EditorViewModel::videoAnnotationChipSelectionState(const VideoAnnotationChip& chip) const
{
    const auto& selected = *selectedAnnotationId;
    if (selected && std::ranges::find(chip.memberIDs, *selected) != chip.memberIDs.end()) {
        if (chip.memberIDs.size() == 1 || *selectedAnnotationOrigin == AnnotationSelectionOrigin::placed)
            return VideoAnnotationChipSelectionState::selected;
        return VideoAnnotationChipSelectionState::partial;
    }
    const auto& members = *selectedVideoAnnotationChipMemberIDs;
    if (members.empty())
        return VideoAnnotationChipSelectionState::none;
    const bool containsEveryMember = std::ranges::all_of(chip.memberIDs, [&](const Uuid& id) { return members.contains(id); });
    return containsEveryMember ? VideoAnnotationChipSelectionState::selected : VideoAnnotationChipSelectionState::none;
}

// A chip whose annotations are all gone is stale: nothing happens, not even the pause.
void EditorViewModel::selectVideoAnnotationChip(const VideoAnnotationChip& chip)
{
    if (project->mediaKind != MediaKind::video)
        return;
    std::unordered_set<Uuid> projectIDs;
    for (const auto& annotation : project->annotations)
        projectIDs.insert(annotation.id);
    std::vector<Uuid> present;
    for (const auto& id : chip.memberIDs) {
        if (projectIDs.contains(id))
            present.push_back(id);
    }
    if (present.empty())
        return;
    finishVideoAnnotationTextInput();
    m_annotations->finishVideoAnnotationMotionPreview();
    pauseForVideoAnnotationEditing();
    if (activeDrawTool.get() == DrawTool::crop)
        m_crop->cancelCropEditing();
    timeline().isSplitModeEnabled().set(false);
    timeline().selectedClipId().set(std::nullopt);
    m_zoom->selectedZoomSpanId().set(std::nullopt);
    activeDrawTool.set(DrawTool::select);
    m_annotations->seekIntoVideoAnnotationRangeIfOutside(chip.displayRange);
    if (present.size() == 1) {
        selectAnnotation(present.front(), std::nullopt);
        return;
    }
    // The single selection goes first, so the two never stand together.
    selectAnnotation(std::nullopt, std::nullopt);
    selectedVideoAnnotationChipMemberIDs.set(std::unordered_set<Uuid>(present.begin(), present.end()));
}

void EditorViewModel::selectNextHiddenVideoAnnotationChip(const VideoAnnotationOverflow& overflow)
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
void EditorViewModel::beginEditingText(const VideoAnnotationChip& inVideoAnnotationChip)
{
    const auto& chip = inVideoAnnotationChip;
    if (project->mediaKind != MediaKind::video || chip.memberIDs.empty())
        return;
    std::unordered_set<Uuid> textIDs;
    for (const auto& annotation : project->annotations) {
        if (std::holds_alternative<Annotation::Text>(annotation.kind))
            textIDs.insert(annotation.id);
    }
    const auto textID = std::ranges::find_if(chip.memberIDs, [&](const Uuid& id) { return textIDs.contains(id); });
    if (textID == chip.memberIDs.end())
        return;
    finishVideoAnnotationTextInput();
    m_annotations->finishVideoAnnotationMotionPreview();
    pauseForVideoAnnotationEditing();
    activeDrawTool.set(DrawTool::select);
    m_annotations->seekIntoVideoAnnotationRangeIfOutside(chip.displayRange);
    selectAnnotation(*textID, std::nullopt);
    videoAnnotationTextEditRequest.set(*textID);
}

// The host clock is read once, so the pause lands exactly where the viewer saw the playhead.
void EditorViewModel::pauseForVideoAnnotationEditing()
{
    if (!*isPlaying && playbackIntent == PlaybackIntent::paused)
        return;
    pause();
}

}
