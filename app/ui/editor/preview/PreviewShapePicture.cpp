#include "app/ui/editor/preview/PreviewShapePicture.h"

#include "app/ui/editor/preview/PreviewCompositor.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <optional>

namespace kestrovane {

namespace {

// The picture is looked over in squares of this many pixels; the squares with ink in a row of them
// are drawn as strips, each cut to the rows and columns its ink reaches.
constexpr int tile = 32;

// Whether any pixel of the rectangle has alpha.
bool holdsInk(const QImage& image, const QRect& rect)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const auto* pixels = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (pixels[x] >> 24)
                return true;
    }
    return false;
}

// The smallest rectangle within `rect` holding all of its ink.
QRect inked(const QImage& image, const QRect& rect)
{
    int left = rect.right() + 1, right = rect.left() - 1, top = rect.bottom() + 1, bottom = rect.top() - 1;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const auto* pixels = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (pixels[x] >> 24) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

}

void PreviewShapePicture::drawStraight(QPainter& painter, const Shape& shape)
{
    if (shape.fills())
        painter.fillPath(shape.path, *shape.fill);
    if (shape.strokes())
        painter.strokePath(shape.path, QPen(*shape.stroke, shape.lineWidth));
}

QTransform PreviewShapePicture::withinPixel(const QTransform& device, QPoint& wholePixels)
{
    wholePixels = QPoint(static_cast<int>(std::floor(device.dx())), static_cast<int>(std::floor(device.dy())));
    return device * QTransform::fromTranslate(-wholePixels.x(), -wholePixels.y());
}

bool PreviewShapePicture::keepsAt(const QTransform& device)
{
    return PreviewCompositor::isAxisAligned(device) && std::isfinite(device.dx()) && std::isfinite(device.dy()) && std::abs(device.dx()) <= 1e6
        && std::abs(device.dy()) <= 1e6;
}

bool PreviewShapePicture::keeps(const Shape& shape, const QTransform& device) const
{
    if (!m_made || !keepsAt(device))
        return false;
    QPoint wholePixels;
    return withinPixel(device, wholePixels) == m_withinPixel && shape == m_shape;
}

void PreviewShapePicture::draw(QPainter& painter, const PreviewCompositor& compositor, const Shape& shape)
{
    if (shape.path.isEmpty() || (!shape.fills() && !shape.strokes()))
        return;
    const QTransform device = painter.deviceTransform();
    if (!keepsAt(device)) {
        drawStraight(painter, shape);
        return;
    }
    QPoint wholePixels;
    const QTransform within = withinPixel(device, wholePixels);
    const std::uint64_t paint = compositor.paints();
    if (!(shape == m_shape) || within != m_withinPixel) {
        m_shape = shape;
        m_withinPixel = within;
        m_made = false;
        m_strips.clear();
        m_seenPaint = paint;
        drawStraight(painter, shape);
        return;
    }
    if (!m_made && m_seenPaint + 1 >= paint) {
        // Seen in this paint already (a clip drawn in parts) or in the last one: kept from now on.
        if (m_seenPaint == paint || !make(within, painter)) {
            m_seenPaint = std::max(m_seenPaint, paint);
            drawStraight(painter, shape);
            return;
        }
    } else if (!m_made) {
        m_seenPaint = paint;
        drawStraight(painter, shape);
        return;
    }
    for (const Strip& strip : m_strips)
        compositor.drawDevicePicture(painter, strip.image, wholePixels + m_origin + strip.offset);
}

bool PreviewShapePicture::make(const QTransform& within, const QPainter& painter)
{
    const double reach = m_shape.strokes() ? m_shape.lineWidth / 2 * std::max(std::abs(within.m11()), std::abs(within.m22())) : 0;
    const QRect area = within.map(m_shape.path).boundingRect().adjusted(-reach - 2, -reach - 2, reach + 2, reach + 2).toAlignedRect();
    if (area.isEmpty() || static_cast<double>(area.width()) * area.height() > 64e6)
        return false;
    QImage picture(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return false;
    picture.fill(Qt::transparent);
    {
        QPainter into(&picture);
        into.setRenderHints(painter.renderHints());
        into.setTransform(within * QTransform::fromTranslate(-area.x(), -area.y()));
        drawStraight(into, m_shape);
    }
    std::vector<QRect> inkedRects;
    for (int top = 0; top < picture.height(); top += tile) {
        const int rows = std::min(tile, picture.height() - top);
        // Squares side by side whose ink spans the same rows make one strip: the straight top of a ring
        // is a strip as high as its line, not as high as the corners beside it reach down.
        std::optional<QRect> run;
        const auto endRun = [&] {
            if (!run)
                return;
            // A strip straight below one of the same columns (a ring's side) lengthens it: one draw, not one a row.
            const auto above = std::ranges::find_if(inkedRects, [&](const QRect& rect) {
                return rect.left() == run->left() && rect.right() == run->right() && rect.bottom() + 1 >= top && rect.bottom() < run->top();
            });
            if (above != inkedRects.end())
                above->setBottom(run->bottom());
            else
                inkedRects.push_back(*run);
            run.reset();
        };
        for (int left = 0; left < picture.width(); left += tile) {
            const QRect square(left, top, std::min(tile, picture.width() - left), rows);
            if (!holdsInk(picture, square)) {
                endRun();
                continue;
            }
            const QRect ink = inked(picture, square);
            if (run && run->top() == ink.top() && run->bottom() == ink.bottom()) {
                run->setRight(ink.right());
                continue;
            }
            endRun();
            run = ink;
        }
        endRun();
    }
    std::vector<Strip> strips;
    strips.reserve(inkedRects.size());
    for (const QRect& rect : inkedRects)
        strips.push_back({ picture.copy(rect), rect.topLeft() });
    m_strips = std::move(strips);
    m_origin = area.topLeft();
    m_made = true;
    ++m_renders;
    return true;
}

}
