#include "app/editor/annotations/EditorAnnotations.h"

#include "app/editor/core/EditorCore.h"

#include "platform/text/Localizer.h"

namespace kestrovane {

namespace {

// The playhead lands this far inside the new arrow, so the preview shows it.
constexpr double arrowRevealInsetSeconds = 0.005;

}

// The click preview is cleared even when no arrow can be drafted. Undo and redo restore the selection
// directly and leave playback alone.
void EditorAnnotations::placeVideoAnnotationArrow(const VideoAnnotationClickMarker& marker)
{
    if (m_core.project->mediaKind != MediaKind::video)
        return;
    settleVideoAnnotationEditing();
    endVideoAnnotationClickPreview(false);
    auto draft = videoAnnotationArrowDraft(marker);
    if (!draft)
        return;
    const auto before = videoAnnotationSelection();
    const Annotation arrow = draft->arrow;
    m_core.updateProject([&](Project& changed) { changed.annotations.push_back(arrow); });
    m_core.stampUpdatedAt();
    pauseForVideoAnnotationEditing();
    m_host.seek(draft->displayRange.lowerBound + arrowRevealInsetSeconds);
    selectAnnotation(arrow.id, std::nullopt);
    m_core.registerUndoRedo(
        Localizer::shared().localizedString("Add Arrow"),
        [this, before, arrowID = arrow.id] {
            m_core.updateProject([&](Project& changed) {
                std::erase_if(changed.annotations, [&](const Annotation& annotation) { return annotation.id == arrowID; });
            });
            restoreVideoAnnotationSelection(before);
        },
        [this, arrow] {
            m_core.updateProject([&](Project& changed) { changed.annotations.push_back(arrow); });
            restoreVideoAnnotationSelection({ arrow.id, {} });
        });
    m_core.objectWillChange().emit();
}

}
