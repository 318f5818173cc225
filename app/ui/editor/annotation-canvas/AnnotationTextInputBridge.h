#pragma once

#include "app/ui/editor/annotation-canvas/AnnotationCanvasRoutines.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasState.h"
#include "platform/exec/MainExecutor.h"
#include "platform/geometry/Point.h"

#include <QLineEdit>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrovane {

class AnnotationIMETextView;
class AnnotationTextInputHostView;

// What the canvas hands its invisible text input on every update: the text and selection it holds,
// where and how large the text is drawn, and the session's callbacks. Positions are canvas points.
struct AnnotationTextInputBridge {
    std::u16string text;
    AnnotationTextRange selectionRange;
    Point origin;
    double fontSize = 0;
    bool showBackground = false;
    AnnotationTextBridgeCallbacks callbacks;

    class Coordinator;
};

// Keeps the text input and the canvas in step without echoes: the canvas's copy is pushed into the
// input only when a session starts or the input has lost the focus with different text, and never
// reported back. Takes the presses, drags and releases over the drawn text from the canvas's input
// widget for as long as it lives, placing the caret and selecting. Main thread only.
class AnnotationTextInputBridge::Coordinator final : public QObject {
public:
    Coordinator(AnnotationTextInputBridge, AnnotationTextInputHostView&, MainExecutor&, QWidget* mouseSource);
    ~Coordinator() override;

    const AnnotationTextInputBridge& parent() const { return m_parent; }
    void update(AnnotationTextInputBridge);
    // The invisible field within these bounds: at the text origin, kept inside, 260 to 740 wide.
    QRectF textFieldFrame(const QRectF& bounds) const;
    void forceSyncText(AnnotationIMETextView&, const QString& text, AnnotationTextRange);
    // Focus on the next turn of the main loop and once more on the turn after.
    void requestFocus();
    void makeFirstResponder();
    void compositionDidChange(AnnotationIMETextView&, const QString& text);
    // Fixes a pending composition, reports the final text, then submits.
    void commitInput();
    void setSelection(AnnotationTextRange, bool focus);
    // Whether the canvas's input widget must not see the event.
    bool handleMouseEvent(QObject* source, QEvent*);
    // The commit withdrawn, the mouse let go, the composition discarded and the text emptied.
    void dismantle();

protected:
    bool eventFilter(QObject*, QEvent*) override;

private:
    bool isInWindow() const;
    void focusTextView();
    void reportSelection(AnnotationIMETextView&);
    std::optional<int> offsetAt(double x) const;

    AnnotationTextInputBridge m_parent;
    QPointer<AnnotationTextInputHostView> m_hostView;
    MainExecutor& m_executor;
    QPointer<QWidget> m_mouseSource;
    std::optional<Uuid> m_lastSessionID;
    bool m_isApplyingParentText = false;
    std::optional<int> m_dragSelectionAnchor;
    MainExecutor::Scheduled m_focusAttempt;
    bool m_dismantled = false;
};

// The invisible field that holds the keyboard focus while a text is typed on the canvas. Typing,
// deletion, caret movement and the field's own undo are the line edit's; a composition of an input
// method is kept beside the text, reported as part of it at the cursor, and makes Return and Escape
// belong to the input method until it is fixed.
class AnnotationIMETextView final : public QLineEdit {
public:
    explicit AnnotationIMETextView(QWidget* parent);

    // Called with the whole text after every composition step, commit and insertion.
    std::function<void(AnnotationIMETextView&, const QString&)> compositionDidChange;
    // Return (any of its forms) submits, Escape cancels; each answers whether it took the key.
    std::function<bool()> onSubmit;
    std::function<bool()> onCancel;

    bool hasMarkedText() const { return !m_preedit.isEmpty(); }
    // The committed text with the composition at the cursor, and the selection within it.
    QString fullText() const;
    AnnotationTextRange fullSelection() const;
    // The composition becomes text; when no input method answers, the field inserts it itself.
    void unmarkText();
    void discardMarkedText();

protected:
    bool event(QEvent*) override;
    void inputMethodEvent(QInputMethodEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    bool isReturnOrEscape(const QKeyEvent&) const;
    void reportComposition();

    QString m_preedit;
    int m_preeditCursor = 0;
};

// The host of the invisible field, spanning the canvas and transparent to the pointer. It owns the
// field and the coordinator; taking it down dismantles the session's input.
class AnnotationTextInputHostView final : public QWidget {
public:
    AnnotationTextInputHostView(AnnotationTextInputBridge, MainExecutor&, QWidget* mouseSource, QWidget* parent);
    ~AnnotationTextInputHostView() override;

    AnnotationIMETextView& textView() { return *m_textView; }
    AnnotationTextInputBridge::Coordinator& coordinator() { return *m_coordinator; }
    // The canvas's new values; the field follows as the coordinator decides.
    void setBridge(AnnotationTextInputBridge);

private:
    void configureTextField();

    AnnotationIMETextView* m_textView;
    std::unique_ptr<AnnotationTextInputBridge::Coordinator> m_coordinator;
};

}
