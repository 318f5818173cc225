#include "app/ui/editor/annotation-canvas/AnnotationCanvasKeyMonitor.h"

#include <QApplication>
#include <QKeyEvent>

namespace kestrovane {

AnnotationCanvasKeyMonitor::AnnotationCanvasKeyMonitor(KeyDown onKeyDown, QWidget* parent)
    : QWidget(parent)
    , m_onKeyDown(std::move(onKeyDown))
{
    setFixedSize(0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    qApp->installEventFilter(this);
}

AnnotationCanvasKeyMonitor::~AnnotationCanvasKeyMonitor() { qApp->removeEventFilter(this); }

void AnnotationCanvasKeyMonitor::setOnKeyDown(KeyDown onKeyDown) { m_onKeyDown = std::move(onKeyDown); }

// A press reaches the window's QWindow first and then its widget; only the widget delivery is asked
// about, so each press is asked once.
bool AnnotationCanvasKeyMonitor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_onKeyDown || !watched->isWidgetType())
        return false;
    if (static_cast<QWidget*>(watched)->window() != window())
        return false;
    return m_onKeyDown(*static_cast<QKeyEvent*>(event));
}

}
