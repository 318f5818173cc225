#include "app/ui/editor/preview/PreviewShapeLayer.h"

namespace kestrovane {

void PreviewShapeLayer::drawOwnContent(QPainter& painter, PreviewCompositor& compositor) const
{
    m_picture.draw(painter, compositor, { m_path, m_fillColor, m_strokeColor, m_lineWidth });
}

}
