#include "app/ui/editor/layout/ModernEditorLayout.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/export/EditorExports.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/timeline/EditorTimelineModel.h"
#include "app/editor/zoom/EditorZoom.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/ui/editor/keys/EditorKeyEvent.h"
#include "app/ui/editor/timeline/SplitModeToggle.h"
#include "app/ui/editor/timeline/TimelineKeyMap.h"

#include <QWidget>

#include <limits>

namespace kestrovane {

namespace {

bool isVideo(const EditorViewModel& editor) { return editor.project->mediaKind == MediaKind::video; }

bool isKey(const EditorKeyEvent& event, std::uint32_t keyCode) { return event.chord.keyCode == keyCode; }

// A key the style controls' vocabulary does not hold is none they own.
std::uint16_t annotationControlKeyCode(const EditorKeyEvent& event)
{
    const auto code = event.chord.keyCode;
    return code && *code <= std::numeric_limits<std::uint16_t>::max() ? static_cast<std::uint16_t>(*code)
                                                                      : std::numeric_limits<std::uint16_t>::max();
}

}

// A press addressed to another window (or to none) is that window's business.
std::optional<ModernEditorLayout::Shortcut> ModernEditorLayout::editorKeyboardShortcut(const EditorKeyEvent& event) const
{
    const auto& editor = *m_viewModel;
    if (event.window != window())
        return std::nullopt;
    if (*editor.exports().showExportSheet())
        return std::nullopt;
    if (editor.annotations().annotationControlsOwnKeyboardEvent(annotationControlKeyCode(event), event.timestamp))
        return std::nullopt;
    if (isEditorTextInputActive(event))
        return std::nullopt;
    if (const auto zoom = handleEditorTimelineZoomKeyDown(event))
        return zoom;
    const auto& chord = event.chord;
    if (chord.command || chord.option || chord.control)
        return std::nullopt;
    if (const auto space = handleEditorPlaybackSpaceKeyDown(event))
        return space;
    if (isKey(event, TimelineKeyMap::escapeKey))
        return handleEditorEscapeKey(event.mouseButtons);
    if (chord.shift && event.characters == "z") {
        if (!isVideo(editor))
            return std::nullopt;
        return chord.isRepeat ? Shortcut::swallow : Shortcut::addZoomSpanAtPlayhead;
    }
    if (event.characters.starts_with('s'))
        return chord.isRepeat ? Shortcut::swallow : Shortcut::toggleSplitMode;
    return std::nullopt;
}

bool ModernEditorLayout::isEditorTextInputActive(const EditorKeyEvent& event) const { return TimelineKeyMap::isTextInputActive(event.window); }

std::optional<ModernEditorLayout::Shortcut> ModernEditorLayout::handleEditorTimelineZoomKeyDown(const EditorKeyEvent& event) const
{
    const auto command = TimelineKeyMap::zoomCommand(event.chord);
    if (!command)
        return std::nullopt;
    switch (*command) {
    case TimelineKeyMap::ZoomCommand::fitSelection:
        return Shortcut::fitTimeline;
    case TimelineKeyMap::ZoomCommand::zoomOut:
        return Shortcut::zoomTimelineOut;
    case TimelineKeyMap::ZoomCommand::zoomIn:
        return Shortcut::zoomTimelineIn;
    }
    return std::nullopt;
}

// A held Space or Shift-Space is taken too, so that it never presses the focused button.
std::optional<ModernEditorLayout::Shortcut> ModernEditorLayout::handleEditorPlaybackSpaceKeyDown(const EditorKeyEvent& event) const
{
    if (!isVideo(*m_viewModel) || !isKey(event, TimelineKeyMap::spaceKey))
        return std::nullopt;
    return event.chord.isRepeat || event.chord.shift ? Shortcut::swallow : Shortcut::togglePlayPause;
}

// A held button means a drag is under way, which annotation editing and the caption selection belong to.
std::optional<ModernEditorLayout::Shortcut> ModernEditorLayout::handleEditorEscapeKey(Qt::MouseButtons held) const
{
    const auto& editor = *m_viewModel;
    const bool drags = held != Qt::NoButton;
    if (*editor.timeline().isSplitModeEnabled())
        return Shortcut::endSplitMode;
    if (editor.zoom().selectedZoomSpanId()->has_value())
        return Shortcut::deselectZoomSpan;
    if (!drags && editor.annotations().isVideoAnnotationModeActive())
        return Shortcut::stepBackAnnotationEditing;
    if (editor.timeline().selectedClipId()->has_value())
        return Shortcut::deselectClip;
    const auto& session = editor.captions().transcriptSession();
    if (!drags && *session.isCaptionMode && session.selectedCaptionID->has_value())
        return Shortcut::clearCaptionSelection;
    return std::nullopt;
}

bool ModernEditorLayout::handleEditorKeyboardShortcut(const EditorKeyEvent& event)
{
    const auto shortcut = editorKeyboardShortcut(event);
    if (shortcut)
        performEditorShortcut(*shortcut);
    return shortcut.has_value();
}

void ModernEditorLayout::performEditorShortcut(Shortcut shortcut)
{
    auto& editor = *m_viewModel;
    switch (shortcut) {
    case Shortcut::swallow:
        return;
    case Shortcut::fitTimeline:
        fitTimelineToSelectionOrViewport();
        return;
    case Shortcut::zoomTimelineOut:
        stepTimelineZoom(-1);
        return;
    case Shortcut::zoomTimelineIn:
        stepTimelineZoom(+1);
        return;
    case Shortcut::togglePlayPause:
        editor.playback().togglePlayPause();
        return;
    case Shortcut::endSplitMode:
        editor.timeline().isSplitModeEnabled().set(false);
        return;
    case Shortcut::deselectZoomSpan:
        editor.zoom().selectedZoomSpanId().set(std::nullopt);
        return;
    case Shortcut::stepBackAnnotationEditing:
        editor.annotations().stepBackAnnotationEditing();
        return;
    case Shortcut::deselectClip:
        editor.timeline().selectedClipId().set(std::nullopt);
        return;
    case Shortcut::clearCaptionSelection:
        editor.captions().clearCaptionSelection();
        return;
    case Shortcut::addZoomSpanAtPlayhead:
        // The span goes into the clip under the playhead, found as the zoom track's own add finds it.
        editor.zoom().addZoomSpanAtPlayhead();
        return;
    case Shortcut::toggleSplitMode:
        toggleSplitMode(editor);
        return;
    }
}

}
