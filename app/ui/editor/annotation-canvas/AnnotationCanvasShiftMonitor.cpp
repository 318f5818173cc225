#include "app/ui/editor/annotation-canvas/AnnotationCanvasShiftMonitor.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace kestrovane {

AnnotationCanvasShiftMonitor::AnnotationCanvasShiftMonitor(std::function<void(bool)> onShift)
    : m_onShift(std::move(onShift))
{
    QCoreApplication::instance()->installEventFilter(this);
}

AnnotationCanvasShiftMonitor::~AnnotationCanvasShiftMonitor() { QCoreApplication::instance()->removeEventFilter(this); }

// Whether Shift's own press and release count Shift among their modifiers differs between platforms,
// so they are read by their direction.
bool AnnotationCanvasShiftMonitor::eventFilter(QObject*, QEvent* event)
{
    const auto type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    const auto& key = *static_cast<QKeyEvent*>(event);
    m_onShift(key.key() == Qt::Key_Shift ? type == QEvent::KeyPress : key.modifiers().testFlag(Qt::ShiftModifier));
    return false;
}

}
