#pragma once

#include "app/ui/editor/preview/PreviewLayer.h"

#include <QImage>

#include <vector>

namespace kestrovane {

// A layer filled with an axial gradient. Its end points are in the unit space of the bounds, y up:
// (0.5, 0) is the middle of the bottom edge. Without locations the colours are spread evenly. The
// filled bounds are kept as a picture at the size they were last drawn at and made again only when a
// value or that size changes.
class PreviewGradientLayer : public PreviewLayer {
public:
    using PreviewLayer::PreviewLayer;

    const std::vector<QColor>& colors() const { return m_colors; }
    void setColors(std::vector<QColor> colors)
    {
        if (m_colors == colors)
            return;
        m_colors = std::move(colors);
        touched();
    }
    const std::vector<double>& locations() const { return m_locations; }
    void setLocations(std::vector<double> locations)
    {
        if (m_locations == locations)
            return;
        m_locations = std::move(locations);
        touched();
    }
    Point startPoint() const { return m_startPoint; }
    void setStartPoint(Point point)
    {
        if (m_startPoint == point)
            return;
        m_startPoint = point;
        touched();
    }
    Point endPoint() const { return m_endPoint; }
    void setEndPoint(Point point)
    {
        if (m_endPoint == point)
            return;
        m_endPoint = point;
        touched();
    }

    void drawOwnContent(QPainter&, PreviewCompositor&) const override;
    // Its bounds.
    QRectF ownContentExtent() const override;

private:
    struct Picture {
        std::vector<QColor> colors;
        std::vector<double> locations;
        Point startPoint;
        Point endPoint;
        Rect bounds = Rect::null();
        QSize pixels;
        QImage image;
    };

    void fill(QPainter&, const QRectF& rect) const;

    std::vector<QColor> m_colors;
    std::vector<double> m_locations;
    Point m_startPoint { 0.5, 0 };
    Point m_endPoint { 0.5, 1 };
    mutable Picture m_picture;
};

}
