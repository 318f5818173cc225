#include "app/ui/editor/timeline/TimelinePlayheadLine.h"

#include "app/ui/kit/DesignSystem/DSColors.h"

#include <QPainter>

namespace kestrovane {

TimelinePlayheadLine::TimelinePlayheadLine(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("timeline_playhead");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

void TimelinePlayheadLine::setPlacement(const Placement& placement)
{
    if (placement == m_placement)
        return;
    m_placement = placement;
    update();
}

void TimelinePlayheadLine::paintEvent(QPaintEvent*)
{
    if (!m_placement.isVisible || m_placement.height <= 0)
        return;
    QPainter painter(this);
    painter.fillRect(QRectF(m_placement.x - lineWidth / 2, m_placement.top, lineWidth, m_placement.height),
        DS::Colors::resolved(DS::Colors::System::white));
}

}
