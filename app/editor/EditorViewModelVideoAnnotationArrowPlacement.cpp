#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"

#include "platform/text/Localizer.h"

namespace kestrovane {

namespace {

// The playhead lands this far inside the new arrow, so the preview shows it.
constexpr double arrowRevealInsetSeconds = 0.005;

}

// The click preview is cleared even when no arrow can be drafted. Undo and redo restore the selection
// directly and leave playback alone.
void EditorViewModel::placeVideoAnnotationArrow(const VideoAnnotationClickMarker& marker)
{
    if (project->mediaKind != MediaKind::video)
        return;
    m_annotations->settleVideoAnnotationEditing();
    m_annotations->endVideoAnnotationClickPreview(false);
    auto draft = m_annotations->videoAnnotationArrowDraft(marker);
    if (!draft)
        return;
    const auto before = videoAnnotationSelection();
    const Annotation arrow = draft->arrow;
    updateProject([&](Project& changed) { changed.annotations.push_back(arrow); });
    stampUpdatedAt();
    pauseForVideoAnnotationEditing();
    seek(draft->displayRange.lowerBound + arrowRevealInsetSeconds);
    selectAnnotation(arrow.id, std::nullopt);
    registerUndoRedo(
        Localizer::shared().localizedString("Add Arrow"),
        [before, arrowID = arrow.id](EditorViewModel& editor) {
            editor.updateProject([&](Project& changed) {
                std::erase_if(changed.annotations, [&](const Annotation& annotation) { return annotation.id == arrowID; });
            });
            editor.restoreVideoAnnotationSelection(before);
        },
        [arrow](EditorViewModel& editor) {
            editor.updateProject([&](Project& changed) { changed.annotations.push_back(arrow); });
            editor.restoreVideoAnnotationSelection({ arrow.id, {} });
        });
    m_objectWillChange.emit();
}

}
