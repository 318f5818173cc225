#include "app/ui/editor/preview/PreviewShapeLayer.h"

#include <QPainter>

#include <cmath>

namespace kestrovane {

void PreviewShapeLayer::drawOwnContent(QPainter& painter, PreviewCompositor&) const
{
    if (m_path.isEmpty())
        return;
    if (m_fillColor && m_fillColor->alpha() > 0)
        painter.fillPath(m_path, *m_fillColor);
    if (m_strokeColor && m_strokeColor->alpha() > 0 && std::isfinite(m_lineWidth) && m_lineWidth > 0)
        painter.strokePath(m_path, QPen(*m_strokeColor, m_lineWidth));
}

}
