#include "app/ui/editor/annotation-canvas/AnnotationCanvasInputArea.h"

#include "app/ui/kit/DesignSystem/Components/DSMenu.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>

namespace kestrovane {

namespace {

Point location(const QMouseEvent& event)
{
    const QPointF position = event.position();
    return { position.x(), position.y() };
}

}

AnnotationCanvasInputArea::AnnotationCanvasInputArea(Callbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , m_callbacks(std::move(callbacks))
{
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void AnnotationCanvasInputArea::mousePressEvent(QMouseEvent* event)
{
    const Point pressed = location(*event);
    if (event->button() != Qt::LeftButton || m_pressLocation || (m_callbacks.yieldsPress && m_callbacks.yieldsPress(pressed))) {
        event->ignore();
        return;
    }
    m_pressLocation = pressed;
    m_callbacks.dragChanged(CanvasDragValue::from(*m_pressLocation, *m_pressLocation));
}

void AnnotationCanvasInputArea::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressLocation) {
        m_callbacks.dragChanged(CanvasDragValue::from(*m_pressLocation, location(*event)));
        return;
    }
    m_callbacks.hover(location(*event));
    event->ignore();
}

void AnnotationCanvasInputArea::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressLocation)
        return;
    const Point start = *m_pressLocation;
    m_pressLocation.reset();
    m_callbacks.dragEnded(CanvasDragValue::from(start, location(*event)));
}

void AnnotationCanvasInputArea::leaveEvent(QEvent*) { m_callbacks.hover(std::nullopt); }

void AnnotationCanvasInputArea::contextMenuEvent(QContextMenuEvent* event)
{
    DSMenu menu(this);
    m_callbacks.contextMenu(menu);
    if (menu.isEmpty())
        return;
    menu.exec(event->globalPos());
}

}
