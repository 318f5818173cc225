#pragma once

#include <QPainterPath>
#include <QRect>
#include <QRegion>

#include <optional>

class QImage;
class QPainter;

namespace kestrovane {

// The pixels a raster painter draws into, for pictures laid into them in place of drawing them through
// the painter: its general blend costs several times a copy, and a step of an animation lays a whole
// target's worth of opaque bands. Only a painter on a premultiplied or opaque picture of its own,
// laying source-over at full opacity, has them; an area is laid in place only where every clip the
// painter has (the device's bounds, the system's, its own) holds all of it, so that what lands is what
// the painter would draw. Taken from a painter whose transform is reset, and whose state stays until
// the pictures are laid.
class PainterPixels {
public:
    explicit PainterPixels(QPainter&);

    // The picture, when the area (in the painter's device pixels) may be laid into it; else none.
    QImage* holding(const QRect& area) const;

private:
    QImage* m_image = nullptr;
    // The device's bounds in the picture's pixels, when the painter draws into a picture of another
    // device (a window's backing store).
    std::optional<QRectF> m_deviceBounds;
    QRegion m_systemClip;
    std::optional<QPainterPath> m_clip;
};

}
