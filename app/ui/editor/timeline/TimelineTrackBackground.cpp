#include "app/ui/editor/timeline/TimelineTrackBackground.h"

#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidTrackBackground.h"

#include <QPainter>

namespace kestrovane {

TimelineTrackBackground::TimelineTrackBackground(std::function<void(bool)> onHoverChange, QWidget* parent)
    : QWidget(parent)
    , m_onHoverChange(std::move(onHoverChange))
{
    setObjectName("timeline_clipTrack");
}

void TimelineTrackBackground::setHovered(bool hovered)
{
    if (hovered == m_isHovered)
        return;
    m_isHovered = hovered;
    update();
}

void TimelineTrackBackground::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    LiquidTrackBackground { cornerRadius, m_isHovered }.paint(painter, rect());
}

void TimelineTrackBackground::enterEvent(QEnterEvent*)
{
    if (m_onHoverChange)
        m_onHoverChange(true);
}

void TimelineTrackBackground::leaveEvent(QEvent*)
{
    if (m_onHoverChange)
        m_onHoverChange(false);
}

}
