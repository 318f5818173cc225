#include "app/editor/annotations/EditorAnnotations.h"

#include "app/editor/core/EditorCore.h"
#include "platform/text/Localizer.h"

namespace kestrovane {

void EditorAnnotations::settleVideoAnnotationEditing()
{
    finishVideoAnnotationTextInput();
    flushPendingAnnotationEdit();
    finishVideoAnnotationMotionPreview();
}

std::optional<EditorAnnotations::VideoAnnotationChange> EditorAnnotations::changeListedVideoAnnotations(const std::vector<Uuid>& ids,
    const std::function<bool(const Annotation&)>& takes, const std::function<void(Annotation&)>& change)
{
    const std::unordered_set<Uuid> listed(ids.begin(), ids.end());
    VideoAnnotationChange result;
    auto annotations = m_core.project->annotations;
    for (auto& annotation : annotations) {
        if (!listed.contains(annotation.id) || !takes(annotation))
            continue;
        result.before.push_back(annotation);
        change(annotation);
        result.after.push_back(annotation);
    }
    if (result.after.empty())
        return std::nullopt;
    m_core.updateProject([&](Project& changed) { changed.annotations = std::move(annotations); });
    return result;
}

void EditorAnnotations::registerVideoAnnotationEdit(const std::string& actionName, std::vector<Annotation> old, std::vector<Annotation> now)
{
    registerVideoAnnotationEdit(
        actionName, [old = std::move(old)] { return old; }, [now = std::move(now)] { return now; });
}

// The lists are read when the step runs, so a step that keeps growing after it was filed redoes its latest state.
void EditorAnnotations::registerVideoAnnotationEdit(const std::string& actionName, std::function<std::vector<Annotation>()> undoing,
    std::function<std::vector<Annotation>()> redoing)
{
    m_core.registerUndoRedo(
        Localizer::shared().localizedString(actionName),
        [this, undoing = std::move(undoing)] { replaceAnnotationsFromUndo(undoing()); },
        [this, redoing = std::move(redoing)] { replaceAnnotationsFromUndo(redoing()); });
}

}
