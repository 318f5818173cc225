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

// Only a widget can cover the overlay; an animator or a timer given to the same parent cannot. Raising
// costs a pass over the siblings of every widget above, so it is not done for nothing.
bool DSOverlay::isCoveringChild(const QObject& child) const { return &child != this && child.isWidgetType(); }

bool DSOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != parent())
        return false;
    if (event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    else if (event->type() == QEvent::ChildAdded && isCoveringChild(*static_cast<QChildEvent*>(event)->child()))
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
