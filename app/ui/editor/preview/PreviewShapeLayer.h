#pragma once

#include "app/ui/editor/preview/PreviewLayer.h"
#include "app/ui/editor/preview/PreviewShapePicture.h"

namespace kestrovane {

// A layer that draws a path in its own coordinates: filled (black unless told otherwise), then stroked
// along its middle. Without a fill colour or a stroke colour that part is not drawn. A shape that holds
// still is kept as a picture of its device pixels.
class PreviewShapeLayer : public PreviewLayer {
public:
    using PreviewLayer::PreviewLayer;

    const QPainterPath& path() const { return m_path; }
    void setPath(QPainterPath path)
    {
        if (m_path == path)
            return;
        m_path = std::move(path);
        touched();
    }
    const std::optional<QColor>& fillColor() const { return m_fillColor; }
    void setFillColor(std::optional<QColor> color)
    {
        if (m_fillColor == color)
            return;
        m_fillColor = std::move(color);
        touched();
    }
    const std::optional<QColor>& strokeColor() const { return m_strokeColor; }
    void setStrokeColor(std::optional<QColor> color)
    {
        if (m_strokeColor == color)
            return;
        m_strokeColor = std::move(color);
        touched();
    }
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width)
    {
        if (m_lineWidth == width)
            return;
        m_lineWidth = width;
        touched();
    }
    Qt::FillRule fillRule() const { return m_path.fillRule(); }
    void setFillRule(Qt::FillRule rule)
    {
        m_path.setFillRule(rule);
        touched();
    }

    void drawOwnContent(QPainter&, PreviewCompositor&) const override;
    // The path wherever it lies, with the reach of its stroke.
    QRectF ownContentExtent() const override;
    bool drawsOwnContentAsDevicePictures(const QTransform& device) const override;
    const PreviewShapePicture& picture() const { return m_picture; }

private:
    PreviewShapePicture::Shape shape() const { return { m_path, m_fillColor, m_strokeColor, m_lineWidth }; }

    QPainterPath m_path;
    std::optional<QColor> m_fillColor = QColor(Qt::black);
    std::optional<QColor> m_strokeColor;
    double m_lineWidth = 1;
    mutable PreviewShapePicture m_picture;
};

}
