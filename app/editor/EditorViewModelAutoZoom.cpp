#include "app/editor/EditorViewModel.h"

namespace kestrovane {

// The automatic zoom analysis, the migration of stale camera plans and fitting the zoom spans to edited
// clips arrive with the automatic zoom editing; until then an editor starts no analysis and clip edits
// leave the zoom spans as they are.

void EditorViewModel::scheduleInitialAutoZoomAnalysisIfNeeded() { }

void EditorViewModel::migrateStaleCameraPlansIfNeeded() { }

void EditorViewModel::pruneZoomSpansToClips() { }

}
