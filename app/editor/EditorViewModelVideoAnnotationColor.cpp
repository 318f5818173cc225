#include "app/editor/EditorViewModel.h"

#include "platform/text/Localizer.h"

#include <algorithm>

namespace kestrovane {

namespace {

// Spotlights, loupes and mosaics are drawn without a colour of their own.
bool hasColor(const Annotation& annotation)
{
    return !std::holds_alternative<Annotation::Highlight>(annotation.kind)
        && !std::holds_alternative<Annotation::Loupe>(annotation.kind)
        && !std::holds_alternative<Annotation::Mosaic>(annotation.kind);
}

}

std::vector<Uuid> EditorViewModel::selectedVideoAnnotationChipMembers() const
{
    std::vector<Uuid> members;
    const auto& selected = *selectedVideoAnnotationChipMemberIDs;
    if (selected.empty())
        return members;
    for (const auto& annotation : project->annotations) {
        if (selected.contains(annotation.id))
            members.push_back(annotation.id);
    }
    return members;
}

// Members of different colours are not reported as mixed: the first one in project order decides.
std::optional<RGBAColor> EditorViewModel::selectedVideoAnnotationChipColor() const
{
    const auto& selected = *selectedVideoAnnotationChipMemberIDs;
    if (selected.empty())
        return std::nullopt;
    const auto found = std::ranges::find_if(project->annotations,
        [&](const Annotation& annotation) { return selected.contains(annotation.id) && hasColor(annotation); });
    return found == project->annotations.end() ? std::nullopt : std::optional(found->color);
}

// The timing plays no part: an annotation without one is recoloured too.
void EditorViewModel::setVideoAnnotationColor(const RGBAColor& color, const std::vector<Uuid>& ids)
{
    if (project->mediaKind == MediaKind::screenshot)
        return;
    finishVideoAnnotationTextInput();
    flushPendingAnnotationEdit();

    std::vector<Annotation> before;
    std::vector<Annotation> after;
    for (const auto& annotation : project->annotations) {
        if (!hasColor(annotation) || std::ranges::find(ids, annotation.id) == ids.end())
            continue;
        before.push_back(annotation);
        after.push_back(annotation);
        after.back().color = color;
    }
    if (after.empty())
        return;
    updateProject([&](Project& changed) {
        for (auto& annotation : changed.annotations) {
            const auto recoloured = std::ranges::find(after, annotation.id, &Annotation::id);
            if (recoloured != after.end())
                annotation = *recoloured;
        }
    });
    for (const auto& annotation : after)
        setDefaultAnnotationColor(color, drawTool(annotation));
    registerUndoRedo(
        Localizer::shared().localizedString("Change Annotation Color"),
        [before](EditorViewModel& editor) { editor.replaceAnnotationsFromUndo(before); },
        [after](EditorViewModel& editor) { editor.replaceAnnotationsFromUndo(after); });
    stampUpdatedAt();
    syncEditSnapshotToSelection();
}

}
