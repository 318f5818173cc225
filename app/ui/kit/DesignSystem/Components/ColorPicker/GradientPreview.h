#pragma once

#include "app/model/coding/RGBAColor.h"

#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>

namespace kestrovane {

// The direction of the gradient preview, apart from any widget.
namespace GradientPreviewRules {

struct Endpoints {
    // In the unit square of the preview, y growing downwards.
    QPointF start;
    QPointF end;
};
// 0° runs from bottom to top, 90° from left to right, 180° from top to bottom, 270° from right to
// left; no angle reads as 90°.
Endpoints endpoints(std::optional<double> angle);

}

// The two-colour gradient as it will fill the background: a rounded bar (radius 8) with a faint border.
// The owner holds the colours and the angle and calls update() after changing them.
class GradientPreview final : public QWidget {
public:
    GradientPreview(std::function<RGBAColor()> start, std::function<RGBAColor()> end, std::function<std::optional<double>()> angle,
        QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::function<RGBAColor()> m_start;
    std::function<RGBAColor()> m_end;
    std::function<std::optional<double>()> m_angle;
};

}
