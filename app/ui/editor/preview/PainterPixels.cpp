#include "app/ui/editor/preview/PainterPixels.h"

#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>

namespace kestrovane {

PainterPixels::PainterPixels(QPainter& painter)
{
    QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || painter.opacity() != 1 || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return;
    QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image || !painter.device())
        return;
    auto* image = static_cast<QImage*>(device);
    // A picture shared with another would be copied when written, and the painter go on with the old one.
    if ((image->format() != QImage::Format_ARGB32_Premultiplied && image->format() != QImage::Format_RGB32) || !image->isDetached())
        return;
    // With the transform reset, what is left of the device-pixel transform is the device's own scale
    // and, for a window, where it lies in the backing store.
    const QTransform base = painter.deviceTransform();
    if (painter.device() != device)
        m_deviceBounds = base.mapRect(QRectF(0, 0, painter.device()->width(), painter.device()->height()));
    if (painter.hasClipping())
        m_clip = base.map(painter.clipPath());
    m_systemClip = engine->systemClip();
    m_image = image;
}

QImage* PainterPixels::holding(const QRect& area) const
{
    if (!m_image || area.isEmpty())
        return nullptr;
    const QRectF pixels(area);
    if (m_deviceBounds && !m_deviceBounds->contains(pixels))
        return nullptr;
    if (!m_systemClip.isEmpty() && std::none_of(m_systemClip.begin(), m_systemClip.end(), [&](const QRect& part) { return part.contains(area); }))
        return nullptr;
    if (m_clip && !m_clip->contains(pixels))
        return nullptr;
    return m_image;
}

}
