#include "app/ui/editor/captions/ScrollRevealer.h"

#include <QScrollArea>
#include <QScrollBar>

namespace kestrovane {

namespace ScrollRevealer {

void revealAtTop(QScrollArea& area, const QWidget& widget)
{
    if (!area.widget() || !area.widget()->isAncestorOf(&widget))
        return;
    area.verticalScrollBar()->setValue(widget.mapTo(area.widget(), QPoint(0, 0)).y());
}

void centre(QScrollArea& area, const QWidget& widget)
{
    if (!area.widget() || !area.widget()->isAncestorOf(&widget))
        return;
    const int middle = widget.mapTo(area.widget(), QPoint(0, widget.height() / 2)).y();
    area.verticalScrollBar()->setValue(middle - area.viewport()->height() / 2);
}

}

}
