#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPoint>
#include <QTransform>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

class QPainter;

namespace kestrovane {

class PreviewCompositor;

// A filled and stroked path kept in device pixels, so that a shape that holds still is not filled and
// stroked again at every paint. It is made once the same shape was drawn at the same place within a
// device pixel in two paints running: a shape that changes at every frame (a growing click ring) is
// drawn straight and never kept. It keeps only the strips of its picture that hold ink, so a thin ring
// around a large card blends the pixels near its line and no others.
class PreviewShapePicture {
public:
    struct Shape {
        QPainterPath path;
        // Each left out when none or clear; the stroke also when its width is no positive number.
        std::optional<QColor> fill;
        std::optional<QColor> stroke;
        double lineWidth = 1;
        bool fills() const { return fill && fill->alpha() > 0; }
        bool strokes() const { return stroke && stroke->alpha() > 0 && std::isfinite(lineWidth) && lineWidth > 0; }
        bool operator==(const Shape&) const = default;
    };

    // Draws the shape through the painter in its coordinates, from the kept picture or straight.
    void draw(QPainter&, const PreviewCompositor&, const Shape&);
    // Fills and strokes the shape through the painter.
    static void drawStraight(QPainter&, const Shape&);
    // Whether a draw of the shape at the device transform lays the kept picture.
    bool keeps(const Shape&, const QTransform& device) const;

    // How many pictures it made, and how many strips the kept one holds.
    std::uint64_t renders() const { return m_renders; }
    std::size_t stripCount() const { return m_strips.size(); }
    // How many pixels the kept strips hold.
    std::size_t keptPixels() const
    {
        std::size_t pixels = 0;
        for (const Strip& strip : m_strips)
            pixels += static_cast<std::size_t>(strip.image.width()) * strip.image.height();
        return pixels;
    }

private:
    struct Strip {
        QImage image;
        // From the picture's top-left.
        QPoint offset;
    };

    // The device transform without its whole pixels of moving: where a kept picture stays right.
    static QTransform withinPixel(const QTransform& device, QPoint& wholePixels);
    // Whether a picture can be kept for the device transform: upright, at a place within reach.
    static bool keepsAt(const QTransform& device);
    bool make(const QTransform& device, const QPainter&);

    Shape m_shape;
    QTransform m_withinPixel;
    std::uint64_t m_seenPaint = 0;
    bool m_made = false;
    // Where the picture's top-left lies from the whole pixels of the device transform.
    QPoint m_origin;
    std::vector<Strip> m_strips;
    std::uint64_t m_renders = 0;
};

}
