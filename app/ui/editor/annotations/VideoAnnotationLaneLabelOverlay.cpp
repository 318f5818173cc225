#include "app/ui/editor/annotations/VideoAnnotationLaneLabelOverlay.h"

#include "app/ui/editor/annotations/VideoAnnotationLaneView.h"

#include <QPainter>

namespace kestrovane {

VideoAnnotationLaneLabelOverlay::VideoAnnotationLaneLabelOverlay(VideoAnnotationLaneView& lane, QWidget* host)
    : QWidget(host)
    , m_lane(lane)
{
    setObjectName("videoAnnotationLane_floatingLabel");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void VideoAnnotationLaneLabelOverlay::place()
{
    if (!parentWidget())
        return;
    const QPoint laneTopLeft = parentWidget()->mapFromGlobal(m_lane.mapToGlobal(QPoint(0, 0)));
    setGeometry(laneTopLeft.x(), laneTopLeft.y() - reach, m_lane.width(), reach);
    raise();
}

void VideoAnnotationLaneLabelOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.translate(0, reach);
    m_lane.paintFloatingLabel(painter);
}

}
