#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"

#include "platform/text/Localizer.h"

#include <algorithm>
#include <utility>

namespace kestrovane {

void EditorViewModel::deleteVideoAnnotations(const std::vector<Uuid>& ids)
{
    removeVideoAnnotations(std::unordered_set<Uuid>(ids.begin(), ids.end()), ids.size() >= 2 ? "Delete Annotations" : "Delete Annotation");
}

// Undo puts each annotation back where it stood, lowest former index first, so the others fall into
// their old places around it. The playhead stays where it is.
void EditorViewModel::removeVideoAnnotations(const std::unordered_set<Uuid>& ids, const std::string& actionName)
{
    if (project->mediaKind == MediaKind::screenshot)
        return;
    m_annotations->settleVideoAnnotationEditing();
    std::vector<std::pair<std::size_t, Annotation>> removed;
    const auto& annotations = project->annotations;
    for (std::size_t index = 0; index < annotations.size(); ++index) {
        if (ids.contains(annotations[index].id))
            removed.emplace_back(index, annotations[index]);
    }
    if (removed.empty())
        return;

    std::unordered_set<Uuid> collected;
    for (const auto& entry : removed)
        collected.insert(entry.second.id);

    const auto before = videoAnnotationSelection();
    const auto removeCollected = [collected](EditorViewModel& editor) {
        editor.updateProject([&](Project& changed) {
            std::erase_if(changed.annotations, [&](const Annotation& annotation) { return collected.contains(annotation.id); });
        });
    };
    removeCollected(*this);
    if (const auto& selected = *selectedAnnotationId; selected && collected.contains(*selected))
        selectedAnnotationId.set(std::nullopt);
    auto members = *selectedVideoAnnotationChipMemberIDs;
    std::erase_if(members, [&](const Uuid& id) { return collected.contains(id); });
    selectedVideoAnnotationChipMemberIDs.set(std::move(members));
    const auto after = videoAnnotationSelection();
    syncEditSnapshotToSelection();
    stampUpdatedAt();

    registerUndoRedo(
        Localizer::shared().localizedString(actionName),
        [before, removed = std::move(removed)](EditorViewModel& editor) {
            for (const auto& [index, annotation] : removed) {
                editor.updateProject([&](Project& changed) {
                    auto& restored = changed.annotations;
                    restored.insert(restored.begin() + static_cast<std::ptrdiff_t>(std::min(index, restored.size())), annotation);
                });
            }
            editor.restoreVideoAnnotationSelection(before);
        },
        [after, removeCollected](EditorViewModel& editor) {
            removeCollected(editor);
            editor.restoreVideoAnnotationSelection(after);
        });
    m_objectWillChange.emit();
}

std::unordered_set<Uuid> EditorViewModel::visibleClearableVideoAnnotationIDs() const
{
    std::unordered_set<Uuid> ids;
    for (const auto& annotation : m_annotations->annotations()) {
        if (!std::holds_alternative<Annotation::Mosaic>(annotation.kind))
            ids.insert(annotation.id);
    }
    return ids;
}

void EditorViewModel::deleteVisibleVideoAnnotations()
{
    removeVideoAnnotations(visibleClearableVideoAnnotationIDs(), "Delete Visible Annotations");
}

}
