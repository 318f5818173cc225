#include "app/ui/editor/preview/DeviceFrameOffsetInputView.h"

#include <QMouseEvent>

namespace kestrovane {

DeviceFrameOffsetInputView::DeviceFrameOffsetInputView(Handlers handlers, QWidget* parent)
    : QWidget(parent)
    , m_handlers(std::move(handlers))
{
    setObjectName("editorPreview_deviceFrameOffsetDrag");
    setCursor(Qt::OpenHandCursor);
    // Draws nothing: the preview beneath shows through.
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
}

void DeviceFrameOffsetInputView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_handlers.press(event->globalPosition(), 1);
}

// Qt reports the second press of a double click here instead of as a press.
void DeviceFrameOffsetInputView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_handlers.press(event->globalPosition(), 2);
}

void DeviceFrameOffsetInputView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    m_handlers.drag(event->globalPosition());
}

void DeviceFrameOffsetInputView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_handlers.release();
}

void DeviceFrameOffsetInputView::hideEvent(QHideEvent* event)
{
    m_handlers.grabLost();
    QWidget::hideEvent(event);
}

}
