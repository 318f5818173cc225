#include "app/ui/kit/Utilities/TitlebarWindowDragView.h"

#include <QMouseEvent>
#include <QWindow>

namespace kestrovane {

TitlebarWindowDragView::TitlebarWindowDragView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setObjectName("titlebarWindowDrag");
}

bool TitlebarWindowDragView::startWindowDrag(QWidget& widget)
{
    auto* handle = widget.window()->windowHandle();
    return handle && handle->startSystemMove();
}

void TitlebarWindowDragView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    startWindowDrag(*this);
    event->accept();
}

}
