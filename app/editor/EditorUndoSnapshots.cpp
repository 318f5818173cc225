#include "app/editor/EditorUndoSnapshots.h"

#include "app/editor/EditorViewModel.h"

namespace kestrovane {

EditorStyleUndoSnapshot::EditorStyleUndoSnapshot(const EditorViewModel& editor)
    : exportPreset(*editor.exportPreset)
    , lastExportPreset(editor.project->lastExportPreset)
    , look(editor.project->look)
    , borderPreset(*editor.borderPreset)
    , hasHandledBackgroundReveal(editor.hasHandledBackgroundReveal)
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
    : mosaicBlockSize(*editor.mosaicBlockSize)
    , mosaicStyle(*editor.mosaicStyle)
{
}

EditorAnnotationDefaultsUndoSnapshot::EditorAnnotationDefaultsUndoSnapshot(const EditorViewModel& editor)
    : textColor(*editor.textColor)
    , numberColor(*editor.numberColor)
    , arrowColor(*editor.arrowColor)
    , rectangleColor(*editor.rectangleColor)
    , ellipseColor(*editor.ellipseColor)
    , lineColor(*editor.lineColor)
    , freehandColor(*editor.freehandColor)
    , arrowLineWidth(*editor.arrowLineWidth)
    , rectangleLineWidth(*editor.rectangleLineWidth)
    , ellipseLineWidth(*editor.ellipseLineWidth)
    , lineLineWidth(*editor.lineLineWidth)
    , freehandLineWidth(*editor.freehandLineWidth)
    , annotationFontSize(*editor.annotationFontSize)
    , annotationNumberSize(*editor.annotationNumberSize)
    , annotationTextBackground(*editor.annotationTextBackground)
{
}

}
