#include "app/editor/annotations/EditorAnnotations.h"

#include "app/editor/core/EditorCore.h"

#include "platform/text/Localizer.h"

#include <algorithm>
#include <utility>

namespace kestrovane {

void EditorAnnotations::deleteVideoAnnotations(const std::vector<Uuid>& ids)
{
    removeVideoAnnotations(std::unordered_set<Uuid>(ids.begin(), ids.end()), ids.size() >= 2 ? "Delete Annotations" : "Delete Annotation");
}

// Undo puts each annotation back where it stood, lowest former index first, so the others fall into
// their old places around it. The playhead stays where it is.
void EditorAnnotations::removeVideoAnnotations(const std::unordered_set<Uuid>& ids, const std::string& actionName)
{
    if (m_core.project->mediaKind == MediaKind::screenshot)
        return;
    settleVideoAnnotationEditing();
    std::vector<std::pair<std::size_t, Annotation>> removed;
    const auto& annotations = m_core.project->annotations;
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
    const auto removeCollected = [this, collected] {
        m_core.updateProject([&](Project& changed) {
            std::erase_if(changed.annotations, [&](const Annotation& annotation) { return collected.contains(annotation.id); });
        });
    };
    removeCollected();
    if (const auto selected = m_selectedAnnotationId.get(); selected && collected.contains(*selected))
        m_selectedAnnotationId.set(std::nullopt);
    auto members = *m_selectedVideoAnnotationChipMemberIDs;
    std::erase_if(members, [&](const Uuid& id) { return collected.contains(id); });
    m_selectedVideoAnnotationChipMemberIDs.set(std::move(members));
    const auto after = videoAnnotationSelection();
    syncEditSnapshotToSelection();
    m_core.stampUpdatedAt();

    m_core.registerUndoRedo(
        Localizer::shared().localizedString(actionName),
        [this, before, removed = std::move(removed)] {
            for (const auto& [index, annotation] : removed) {
                m_core.updateProject([&](Project& changed) {
                    auto& restored = changed.annotations;
                    restored.insert(restored.begin() + static_cast<std::ptrdiff_t>(std::min(index, restored.size())), annotation);
                });
            }
            restoreVideoAnnotationSelection(before);
        },
        [this, after, removeCollected] {
            removeCollected();
            restoreVideoAnnotationSelection(after);
        });
    m_core.objectWillChange().emit();
}

std::unordered_set<Uuid> EditorAnnotations::visibleClearableVideoAnnotationIDs() const
{
    std::unordered_set<Uuid> ids;
    for (const auto& annotation : annotations()) {
        if (!std::holds_alternative<Annotation::Mosaic>(annotation.kind))
            ids.insert(annotation.id);
    }
    return ids;
}

void EditorAnnotations::deleteVisibleVideoAnnotations()
{
    removeVideoAnnotations(visibleClearableVideoAnnotationIDs(), "Delete Visible Annotations");
}

}
