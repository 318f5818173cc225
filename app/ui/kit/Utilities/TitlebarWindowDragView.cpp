#include "app/ui/kit/Utilities/TitlebarWindowDragView.h"

#include <QMouseEvent>

namespace kestrovane {

TitlebarWindowDragView::TitlebarWindowDragView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setObjectName("titlebarWindowDrag");
}

void TitlebarWindowDragView::mousePressEvent(QMouseEvent* event)
{
    if (m_drag.press(*this, *event))
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void TitlebarWindowDragView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_drag.move(*event))
        event->accept();
    else
        QWidget::mouseMoveEvent(event);
}

void TitlebarWindowDragView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_drag.release(*event))
        event->accept();
    else
        QWidget::mouseReleaseEvent(event);
}

}
