#include "app/ui/editor/annotation-canvas/AnnotationCanvasRightClickMonitor.h"

#include <QApplication>
#include <QMouseEvent>

namespace kestrovane {

AnnotationCanvasRightClickMonitor::AnnotationCanvasRightClickMonitor(RightMouseDown onRightMouseDown, QWidget* parent)
    : QWidget(parent)
    , m_onRightMouseDown(std::move(onRightMouseDown))
{
    setFixedSize(0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    qApp->installEventFilter(this);
}

AnnotationCanvasRightClickMonitor::~AnnotationCanvasRightClickMonitor() { qApp->removeEventFilter(this); }

void AnnotationCanvasRightClickMonitor::setOnRightMouseDown(RightMouseDown onRightMouseDown) { m_onRightMouseDown = std::move(onRightMouseDown); }

// Only the deliveries to widgets are looked at: a press a widget ignores is handed to its parent as a
// copy with the same timestamp, which is the same press. A monitor not placed in a window reports the
// presses of every window.
bool AnnotationCanvasRightClickMonitor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
        return false;
    auto& press = *static_cast<QMouseEvent*>(event);
    if (press.button() != Qt::RightButton || (parentWidget() && static_cast<QWidget*>(watched)->window() != window()))
        return false;
    if (m_hasReported && press.timestamp() == m_lastReportedTimestamp)
        return false;
    m_hasReported = true;
    m_lastReportedTimestamp = press.timestamp();
    if (m_onRightMouseDown)
        m_onRightMouseDown(press);
    return false;
}

}
