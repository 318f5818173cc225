#pragma once

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QKeyEvent;

namespace kestrovane {

// A zero-size widget that sees the key presses of its window before the focused widget does: it watches
// the application's events, asks onKeyDown about each key press addressed to a widget of its own window,
// and swallows the press only when the answer is true. Presses for another top-level window pass
// untouched, and each press is asked about once, however far it travels up to the parents. Main thread
// only.
//
// A window tries its shortcuts (a menu's among them) on a press before the press is delivered. A monitor
// that should win over them either says, without acting, whether it will take the press (takesKey: the
// window then leaves its shortcuts alone and the press comes to onKeyDown), or is asked before the
// shortcuts: onKeyDown then runs at the window's shortcut question, and its answer stands for the press
// that follows, which is swallowed when it was taken and passes untouched when not. A press that comes
// without the question (sent to a widget directly) is asked about as it arrives.
class AnnotationCanvasKeyMonitor final : public QWidget {
public:
    // The receiver is the widget of the monitor's window that the press is addressed to.
    using KeyDown = std::function<bool(QKeyEvent&, QWidget& receiver)>;
    using TakesKey = std::function<bool(const QKeyEvent&, QWidget& receiver)>;
    enum class Timing { atKeyPress, beforeShortcuts };

    explicit AnnotationCanvasKeyMonitor(KeyDown onKeyDown, QWidget* parent = nullptr, TakesKey takesKey = {});
    AnnotationCanvasKeyMonitor(KeyDown onKeyDown, QWidget* parent, Timing);
    ~AnnotationCanvasKeyMonitor() override;

    // Later presses are asked of the newest callback; the watch stays the one it was.
    void setOnKeyDown(KeyDown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What tells one press from the next: a press and its shortcut question carry the same.
    struct Signature {
        int key = 0;
        quint32 nativeScanCode = 0;
        Qt::KeyboardModifiers modifiers;
        bool isAutoRepeat = false;
        quint64 timestamp = 0;
        bool operator==(const Signature&) const = default;
    };
    static Signature signatureOf(const QKeyEvent&);
    // The press being delivered and the answer it got: until its release, or the next press.
    struct Decision {
        Signature signature;
        QEvent::Type type = QEvent::None;
        const QEvent* event = nullptr;
        QPointer<QWidget> receiver;
        bool consumed = false;
    };
    bool isDeliveryOfDecidedPress(QEvent::Type, const QKeyEvent&, QWidget& receiver) const;
    bool decideBeforeShortcuts(QEvent::Type, QKeyEvent&, QWidget& receiver);
    bool ask(QKeyEvent&, QWidget& receiver);

    KeyDown m_onKeyDown;
    TakesKey m_takesKey;
    Timing m_timing = Timing::atKeyPress;
    std::optional<Decision> m_decision;
};

}
