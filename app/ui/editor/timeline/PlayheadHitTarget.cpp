#include "app/ui/editor/timeline/PlayheadHitTarget.h"

#include <cmath>

namespace kestrovane {

PlayheadHitTarget::PlayheadHitTarget(std::function<void(bool)> onHoverChange, QWidget* parent)
    : QWidget(parent)
    , m_onHoverChange(std::move(onHoverChange))
{
    setObjectName("timeline_playheadHandle");
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::SizeHorCursor);
}

void PlayheadHitTarget::place(QPointF centre, double height)
{
    const double top = centre.y() - height / 2;
    setGeometry(QRectF(centre.x() - width / 2, top, width, std::max(height, 0.0)).toAlignedRect());
}

void PlayheadHitTarget::enterEvent(QEnterEvent*)
{
    if (m_onHoverChange)
        m_onHoverChange(true);
}

void PlayheadHitTarget::leaveEvent(QEvent*)
{
    if (m_onHoverChange)
        m_onHoverChange(false);
}

}
