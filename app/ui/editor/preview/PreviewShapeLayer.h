#pragma once

#include "app/ui/editor/preview/PreviewLayer.h"

namespace kestrovane {

// A layer that draws a path in its own coordinates: filled (black unless told otherwise), then stroked
// along its middle. Without a fill colour or a stroke colour that part is not drawn.
class PreviewShapeLayer : public PreviewLayer {
public:
    using PreviewLayer::PreviewLayer;

    const QPainterPath& path() const { return m_path; }
    void setPath(QPainterPath path) { m_path = std::move(path); }
    const std::optional<QColor>& fillColor() const { return m_fillColor; }
    void setFillColor(std::optional<QColor> color) { m_fillColor = color; }
    const std::optional<QColor>& strokeColor() const { return m_strokeColor; }
    void setStrokeColor(std::optional<QColor> color) { m_strokeColor = color; }
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width) { m_lineWidth = width; }
    Qt::FillRule fillRule() const { return m_path.fillRule(); }
    void setFillRule(Qt::FillRule rule) { m_path.setFillRule(rule); }

    void drawOwnContent(QPainter&, PreviewCompositor&) const override;

private:
    QPainterPath m_path;
    std::optional<QColor> m_fillColor = QColor(Qt::black);
    std::optional<QColor> m_strokeColor;
    double m_lineWidth = 1;
};

}
