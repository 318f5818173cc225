#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"

#include "app/ui/editor/annotation-canvas/AnnotationCanvasShiftMonitor.h"

namespace kestrovane {

namespace {

// The loupe tooltip shows once the feedback has stayed on one loupe this long.
constexpr double loupeTooltipDelay = 0.32;
// The caret is shown and hidden for this long each.
constexpr double caretBlinkInterval = 0.5;

}

// Shown, the canvas runs its tasks: the loupe tooltip's timing in every mode; the caret's blink and the
// Shift key's follower only while the canvas takes input. Hidden, it runs none.
void AnnotationCanvasView::setTasksRunning(bool running)
{
    if (running == m_tasksRunning)
        return;
    m_tasksRunning = running;
    if (running) {
        updateTaskKeys();
        return;
    }
    m_taskKeyCheck.cancel();
    m_taskKeyCheckPending = false;
    m_loupeTaskStep.cancel();
    m_loupeTaskKey.reset();
    stopInputTasks();
}

void AnnotationCanvasView::stopInputTasks()
{
    m_caretTaskStep.cancel();
    m_caretTaskKey.reset();
    m_shiftMonitor.reset();
}

// A published change of the editor arrives before its value is stored: the keys are read on the next
// turn, once for all the changes of this one.
void AnnotationCanvasView::scheduleTaskKeyCheck()
{
    if (!m_tasksRunning || m_taskKeyCheckPending)
        return;
    m_taskKeyCheckPending = true;
    m_taskKeyCheck = m_executor.postAfter(0, [this] {
        m_taskKeyCheckPending = false;
        // The typed text follows the editor's change too (its annotation moved, its font size).
        updateActiveTextLayers();
    });
}

std::optional<Uuid> AnnotationCanvasView::loupeMagnificationFeedbackID() const
{
    return m_routines.loupeMagnificationFeedbackID ? m_routines.loupeMagnificationFeedbackID() : std::nullopt;
}

void AnnotationCanvasView::updateTaskKeys()
{
    if (!m_tasksRunning)
        return;
    const std::optional<Uuid> loupe = loupeMagnificationFeedbackID();
    if (!m_loupeTaskKey || *m_loupeTaskKey != loupe)
        startLoupeTooltipTask(loupe);
    if (!takesInput()) {
        stopInputTasks();
        return;
    }
    if (!m_shiftMonitor)
        m_shiftMonitor = std::make_unique<AnnotationCanvasShiftMonitor>([this](bool held) { setShiftHeld(held); },
            [this] { return m_routines.isShiftDown && m_routines.isShiftDown(); }, this);
    const bool textIsActive = activeTextOrigin().has_value();
    if (m_caretTaskKey != std::optional(textIsActive))
        startCaretBlinkTask(textIsActive);
}

// The tooltip goes at once whenever the feedback ends or moves to another loupe, and comes back only
// once the feedback has stayed on one loupe for the delay.
void AnnotationCanvasView::startLoupeTooltipTask(std::optional<Uuid> key)
{
    m_loupeTaskStep.cancel();
    m_loupeTaskKey = key;
    if (m_state.isLoupeMagnificationTooltipVisible) {
        m_state.isLoupeMagnificationTooltipVisible = false;
        update();
    }
    if (!key)
        return;
    m_loupeTaskStep = m_executor.postAfter(loupeTooltipDelay, [this, key] {
        if (loupeMagnificationFeedbackID() != key)
            return;
        m_state.isLoupeMagnificationTooltipVisible = true;
        update();
    });
}

// The caret shows as soon as text input starts or ends, then alternates while text is typed.
void AnnotationCanvasView::startCaretBlinkTask(bool textIsActive)
{
    m_caretTaskStep.cancel();
    m_caretTaskKey = textIsActive;
    if (!m_state.cursorVisible) {
        m_state.cursorVisible = true;
        update();
    }
    if (textIsActive)
        m_caretTaskStep = m_executor.postAfter(caretBlinkInterval, [this] { blinkCaret(); });
}

void AnnotationCanvasView::blinkCaret()
{
    m_state.cursorVisible = !m_state.cursorVisible;
    update();
    m_caretTaskStep = m_executor.postAfter(caretBlinkInterval, [this] { blinkCaret(); });
}

// Key events that leave Shift as it was write nothing.
void AnnotationCanvasView::setShiftHeld(bool held)
{
    if (m_state.isShiftHeld == held)
        return;
    m_state.isShiftHeld = held;
    updateConstraintBadge();
    update();
}

}
