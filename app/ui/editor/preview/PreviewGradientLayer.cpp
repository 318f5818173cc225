#include "app/ui/editor/preview/PreviewGradientLayer.h"

#include "app/ui/editor/preview/PreviewCompositor.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace kestrovane {

// The gradient drawn straight into the rectangle of the painter's coordinates.
void PreviewGradientLayer::fill(QPainter& painter, const QRectF& rect) const
{
    const Rect& bounds = this->bounds();
    const auto at = [&](Point unit) { return QPointF(bounds.x + unit.x * bounds.width, bounds.y + unit.y * bounds.height); };
    QLinearGradient gradient(at(m_startPoint), at(m_endPoint));
    const double last = std::max<double>(static_cast<double>(m_colors.size()) - 1, 1);
    for (std::size_t index = 0; index < m_colors.size(); ++index) {
        const double location = index < m_locations.size() ? m_locations[index] : (m_colors.size() == 1 ? 0 : index / last);
        gradient.setColorAt(std::isfinite(location) ? std::clamp(location, 0.0, 1.0) : 0, m_colors[index]);
    }
    gradient.setSpread(QGradient::PadSpread);
    painter.fillRect(rect, gradient);
}

QRectF PreviewGradientLayer::ownContentExtent() const
{
    const Rect& bounds = this->bounds();
    return QRectF(bounds.x, bounds.y, bounds.width, bounds.height).normalized();
}

void PreviewGradientLayer::drawOwnContent(QPainter& painter, PreviewCompositor& compositor) const
{
    const Rect& bounds = this->bounds();
    if (m_colors.empty() || bounds.isEmpty() || !bounds.isFinite())
        return;
    const QRectF rect(bounds.x, bounds.y, bounds.width, bounds.height);
    // Where the bounds land in device pixels: only an upright, unturned placement can be kept as a
    // picture of them.
    const QTransform device = painter.deviceTransform();
    if (!compositor.isAxisAligned(device)) {
        fill(painter, rect);
        return;
    }
    const QRect pixels = device.mapRect(rect).toAlignedRect();
    Picture& picture = m_picture;
    if (picture.image.isNull() || picture.pixels != pixels.size() || picture.bounds != bounds || picture.colors != m_colors
        || picture.locations != m_locations || picture.startPoint != m_startPoint || picture.endPoint != m_endPoint) {
        picture.image = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
        if (picture.image.isNull()) {
            fill(painter, rect);
            return;
        }
        picture.image.fill(Qt::transparent);
        QPainter into(&picture.image);
        into.setTransform(device * QTransform::fromTranslate(-pixels.x(), -pixels.y()));
        fill(into, rect);
        picture = { m_colors, m_locations, m_startPoint, m_endPoint, bounds, pixels.size(), std::move(picture.image) };
    }
    compositor.drawDevicePicture(painter, picture.image, pixels.topLeft());
}

}
