#include "app/editor/EditorViewModel.h"

namespace kestrovane {

// The work an editor starts as it is made. Each piece grows with the feature that owns it: the
// automatic zoom analysis, camera plan migration and window-corner estimate start their tasks here, the
// pending-edit kinds register here, and the caption selection follows clip edits here. Until a feature
// has work to start, its step starts nothing.

void EditorViewModel::scheduleInitialAutoZoomAnalysisIfNeeded() { }

void EditorViewModel::migrateStaleCameraPlansIfNeeded() { }

void EditorViewModel::scheduleDeferredWindowCornerAnalysisIfNeeded() { }

void EditorViewModel::configurePendingEditRegistry() { }

void EditorViewModel::resolveCaptionSelectionAfterClipChange() { }

// Construction may change the project (clip layout, name, padding) without that being an edit, so
// changes count only from the next turn of the main loop.
void EditorViewModel::setupDirtyTracking()
{
    m_services.mainExecutor->post([weakEditor = weak_from_this()] {
        if (auto editor = weakEditor.lock())
            editor->suppressDirtyTracking = false;
    });
}

}
