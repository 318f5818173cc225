#include "app/ui/kit/DesignSystem/Components/DSOverlay.h"

#include <QChildEvent>
#include <QPainter>

namespace kestrovane {

DSOverlay::DSOverlay(QWidget& widget, const QString& objectName, Paint paint)
    : QWidget(&widget)
    , m_paint(std::move(paint))
{
    setObjectName(objectName);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(widget.rect());
    widget.installEventFilter(this);
    show();
}

bool DSOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != parent())
        return false;
    if (event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    else if (event->type() == QEvent::ChildAdded && static_cast<QChildEvent*>(event)->child() != this)
        raise();
    return false;
}

void DSOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_paint(painter, rect());
}

}
