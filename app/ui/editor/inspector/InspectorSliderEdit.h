#pragma once

#include "app/editor/preview/PreviewRefreshKind.h"

#include <functional>

namespace kestrovane {

class EditorViewModel;

// What every slider of the inspector does around a live edit: while it lasts, its kind of preview
// interaction is among the editor's active ones, so the preview follows each value at once; when it
// ends, the kind goes and the edit is committed, so the whole drag or run of keys is one undo step.
struct InspectorSliderEdit {
    // The slider's editing callback for the kind; the editor must outlive the slider.
    static std::function<void(bool isEditing)> onEditingChanged(EditorViewModel&, PreviewRefreshKind);
    static void begin(EditorViewModel&, PreviewRefreshKind);
    static void end(EditorViewModel&, PreviewRefreshKind);
};

}
