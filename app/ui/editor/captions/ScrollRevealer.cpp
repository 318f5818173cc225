#include "app/ui/editor/captions/ScrollRevealer.h"

#include <QScrollArea>
#include <QScrollBar>

namespace kestrovane {

namespace ScrollRevealer {

void revealTop(QScrollArea& area)
{
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->minimum());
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
