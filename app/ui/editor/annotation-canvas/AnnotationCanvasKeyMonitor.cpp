#include "app/ui/editor/annotation-canvas/AnnotationCanvasKeyMonitor.h"

#include <QApplication>
#include <QKeyEvent>

namespace kestrovane {

AnnotationCanvasKeyMonitor::AnnotationCanvasKeyMonitor(KeyDown onKeyDown, QWidget* parent, TakesKey takesKey)
    : QWidget(parent)
    , m_onKeyDown(std::move(onKeyDown))
    , m_takesKey(std::move(takesKey))
{
    setFixedSize(0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    qApp->installEventFilter(this);
}

AnnotationCanvasKeyMonitor::AnnotationCanvasKeyMonitor(KeyDown onKeyDown, QWidget* parent, Timing timing)
    : AnnotationCanvasKeyMonitor(std::move(onKeyDown), parent)
{
    m_timing = timing;
}

AnnotationCanvasKeyMonitor::~AnnotationCanvasKeyMonitor() { qApp->removeEventFilter(this); }

AnnotationCanvasKeyMonitor::Signature AnnotationCanvasKeyMonitor::signatureOf(const QKeyEvent& key)
{
    return { key.key(), key.nativeScanCode(), key.modifiers(), key.isAutoRepeat(), key.timestamp() };
}

void AnnotationCanvasKeyMonitor::setOnKeyDown(KeyDown onKeyDown) { m_onKeyDown = std::move(onKeyDown); }

// A press reaches the window's QWindow first and then its widget; only the widget deliveries are looked
// at. A press or question the focused widget leaves is handed to its parents as the same event, which
// is the same press.
bool AnnotationCanvasKeyMonitor::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    if (type == QEvent::KeyRelease) {
        m_decision.reset();
        return false;
    }
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !watched->isWidgetType())
        return false;
    auto& receiver = *static_cast<QWidget*>(watched);
    if (receiver.window() != window())
        return false;
    auto& key = *static_cast<QKeyEvent*>(event);
    if (m_timing == Timing::beforeShortcuts)
        return decideBeforeShortcuts(type, key, receiver);
    if (type == QEvent::ShortcutOverride) {
        if (!m_takesKey || !m_takesKey(key, receiver))
            return false;
        key.accept();
        return true;
    }
    if (isDeliveryOfDecidedPress(type, key, receiver))
        return false;
    m_decision = Decision { signatureOf(key), type, event, &receiver, false };
    return ask(key, receiver);
}

// What the press does may take this monitor down (the canvas leaving with the tool it ends): the
// callback is kept alive for its run, and nothing of the monitor is touched after it.
bool AnnotationCanvasKeyMonitor::ask(QKeyEvent& key, QWidget& receiver)
{
    const KeyDown onKeyDown = m_onKeyDown;
    return onKeyDown && onKeyDown(key, receiver);
}

// The same event handed on to a parent of the widget it was last at, or, for a press, the press that
// follows the question it answered.
bool AnnotationCanvasKeyMonitor::isDeliveryOfDecidedPress(QEvent::Type type, const QKeyEvent& key, QWidget& receiver) const
{
    if (!m_decision || !m_decision->receiver)
        return false;
    if (signatureOf(key) != m_decision->signature)
        return false;
    if (type == QEvent::KeyPress && m_decision->type == QEvent::ShortcutOverride)
        return true;
    // A parent strictly: the same event sent to the same widget again is another press.
    return type == m_decision->type && &key == m_decision->event && &receiver != m_decision->receiver && receiver.isAncestorOf(m_decision->receiver);
}

bool AnnotationCanvasKeyMonitor::decideBeforeShortcuts(QEvent::Type type, QKeyEvent& key, QWidget& receiver)
{
    if (isDeliveryOfDecidedPress(type, key, receiver)) {
        m_decision->type = type;
        m_decision->event = &key;
        m_decision->receiver = &receiver;
    } else {
        const Signature signature = signatureOf(key);
        const QPointer<AnnotationCanvasKeyMonitor> self(this);
        const bool consumed = ask(key, receiver);
        if (!self) {
            if (consumed && type == QEvent::ShortcutOverride)
                key.accept();
            return consumed;
        }
        m_decision = Decision { signature, type, &key, &receiver, consumed };
    }
    if (!m_decision->consumed)
        return false;
    if (type == QEvent::ShortcutOverride)
        key.accept();
    return true;
}

}
