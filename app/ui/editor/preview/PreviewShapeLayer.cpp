#include "app/ui/editor/preview/PreviewShapeLayer.h"

#include <cmath>

namespace kestrovane {

void PreviewShapeLayer::drawOwnContent(QPainter& painter, PreviewCompositor& compositor) const
{
    m_picture.draw(painter, compositor, shape());
}

bool PreviewShapeLayer::drawsOwnContentAsDevicePictures(const QTransform& device) const
{
    return m_picture.keeps(shape(), device);
}

QRectF PreviewShapeLayer::ownContentExtent() const
{
    // A miter join reaches further than half the line; an unknown width reaches the path alone.
    const double reach = std::isfinite(m_lineWidth) && m_lineWidth > 0 ? m_lineWidth * 2 + 1 : 1;
    return m_path.controlPointRect().adjusted(-reach, -reach, reach, reach);
}

}
