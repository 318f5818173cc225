#include "app/editor/EditorUndoSnapshots.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/look/EditorLook.h"
#include "app/editor/tools/AnnotationToolDefaults.h"

namespace kestrovane {

EditorStyleUndoSnapshot::EditorStyleUndoSnapshot(const EditorViewModel& editor)
    : exportPreset(*editor.look().exportPreset())
    , lastExportPreset(editor.project->lastExportPreset)
    , look(editor.project->look)
    , borderPreset(*editor.look().borderPreset())
    , hasHandledBackgroundReveal(editor.look().hasHandledBackgroundReveal())
{
}

EditorCursorUndoSnapshot::EditorCursorUndoSnapshot(const EditorViewModel& editor)
    : cursorEnabled(editor.project->cursorEnabled)
    , cursorStyle(editor.project->cursorStyle)
    , cursorScale(editor.project->cursorScale)
    , cursorMotionSmoothingEnabled(editor.project->cursorMotionSmoothingEnabled)
    , clickHighlightEnabled(editor.project->clickHighlightEnabled)
    , clickHighlightColor(editor.project->clickHighlightColor)
    , keystrokeRecording(editor.project->keystrokeRecording)
    , keystrokeOverlayEnabled(editor.project->keystrokeOverlayEnabled)
    , keystrokeOverlayScale(editor.project->keystrokeOverlayScale)
{
}

EditorAudioUndoSnapshot::EditorAudioUndoSnapshot(const EditorViewModel& editor)
    : volume(editor.project->volume)
    , isMuted(editor.project->isMuted)
{
}

EditorMosaicSettingsUndoSnapshot::EditorMosaicSettingsUndoSnapshot(const EditorViewModel& editor)
    : mosaicBlockSize(*editor.annotations().mosaicBlockSize())
    , mosaicStyle(*editor.annotations().mosaicStyle())
{
}

EditorAnnotationDefaultsUndoSnapshot::EditorAnnotationDefaultsUndoSnapshot(const EditorViewModel& editor)
    : textColor(*editor.toolDefaults().textColor())
    , numberColor(*editor.toolDefaults().numberColor())
    , arrowColor(*editor.toolDefaults().arrowColor())
    , rectangleColor(*editor.toolDefaults().rectangleColor())
    , ellipseColor(*editor.toolDefaults().ellipseColor())
    , lineColor(*editor.toolDefaults().lineColor())
    , freehandColor(*editor.toolDefaults().freehandColor())
    , arrowLineWidth(*editor.toolDefaults().arrowLineWidth())
    , rectangleLineWidth(*editor.toolDefaults().rectangleLineWidth())
    , ellipseLineWidth(*editor.toolDefaults().ellipseLineWidth())
    , lineLineWidth(*editor.toolDefaults().lineLineWidth())
    , freehandLineWidth(*editor.toolDefaults().freehandLineWidth())
    , annotationFontSize(*editor.toolDefaults().annotationFontSize())
    , annotationNumberSize(*editor.toolDefaults().annotationNumberSize())
    , annotationTextBackground(*editor.toolDefaults().annotationTextBackground())
{
}

}
