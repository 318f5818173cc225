#pragma once

#include "app/ui/editor/captions/InspectorCaptionAction.h"

#include <QMargins>
#include <QTextEdit>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace kestrovane {

// The caption text field's widget: plain text without a frame, background, margins or undo of its
// own (the editor window's Undo and Redo act instead). It brackets every native edit (keys, input-
// method events, committing a composition) and tells `onTextChange` once at the outermost end;
// refuses, with a beep, any insertion that would make the text longer than the caption limit; turns
// Return, Escape and Tab into commit, cancel and navigation outside a composition; commits whenever it
// loses focus; and ends editing on a press elsewhere in its window. An open composition is Qt's
// preedit, which stays out of `toPlainText()`.
class CaptionInputTextView final : public QTextEdit {
public:
    using Beeper = std::function<void()>;

    explicit CaptionInputTextView(Beeper = defaultBeeper(), QWidget* parent = nullptr);
    ~CaptionInputTextView() override;

    static Beeper defaultBeeper();

    // Asked before taking focus; false refuses it.
    std::function<bool()> onBegin;
    // After focus was gained (true) or lost (false).
    std::function<void(bool)> onFocusChange;
    std::function<bool()> onCommit;
    // +1 or -1 across captions; true when focus moved.
    std::function<bool(int step)> onNavigate;
    // Runs Escape's cancel handler; false when there is none.
    std::function<bool()> onCancel;
    // The text may have changed.
    std::function<void()> onTextChange;
    // The caret may have moved.
    std::function<void()> onCaretChange;
    std::function<std::vector<InspectorCaptionAction>()> captionActions;
    std::function<bool()> captionExists;
    QMargins clickRetainOutsets;

    bool hasMarkedText() const { return !m_preedit.isEmpty(); }
    int nativeMutationDepth() const { return m_nativeMutationDepth; }
    // Shown and so in a window: only then are carets reported and focus requests served.
    bool isInWindow() const { return isVisible(); }
    // An open composition becomes typed text and the input method starts afresh; otherwise the text is
    // published as it is.
    void commitComposition();
    void removeClickAwayMonitor();
    // The caret in user-perceived characters; none inside one.
    std::optional<std::size_t> caretGraphemeOffset() const;
    // The height the text needs at that width, in whole pixels; at least one line.
    int contentHeight(int width) const;
    // The context menu as a secondary click opens it; the caller owns it.
    QMenu* buildContextMenu();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return contentHeight(width); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent*) override;
    bool eventFilter(QObject*, QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void inputMethodEvent(QInputMethodEvent*) override;
    void insertFromMimeData(const QMimeData*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void hideEvent(QHideEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    class NativeEdit;
    // Whether replacing the UTF-16 range with `replacement` keeps the text within the limit; beeps when not.
    bool admits(int start, int length, const QString& replacement);
    bool admitsAtSelection(const QString& replacement);
    void installClickAwayMonitor();
    void handleCommand(QKeyEvent*);
    void finishEditing();
    void endEditing();

    Beeper m_beep;
    int m_nativeMutationDepth = 0;
    QString m_preedit;
    bool m_clickAwayMonitorInstalled = false;
    bool m_refusingFocus = false;
};

}
