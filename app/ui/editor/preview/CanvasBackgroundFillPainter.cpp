#include "app/ui/editor/preview/CanvasBackgroundFillPainter.h"

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"

#include <QPainter>

namespace kestrovane {

void paintCanvasBackgroundFill(QPainter& painter, const QPainterPath& shape, const CanvasBackgroundFill& fill)
{
    if (const auto* colour = std::get_if<RGBAColor>(&fill)) {
        painter.fillPath(shape, DS::Colors::toQColor(*colour));
        return;
    }
    const auto& gradient = std::get<CanvasLinearGradientFill>(fill);
    if (gradient.colors.empty())
        return;
    std::vector<DSShapes::GradientStop> stops;
    stops.reserve(gradient.colors.size());
    const double last = std::max<double>(gradient.colors.size() - 1, 1);
    for (std::size_t index = 0; index < gradient.colors.size(); ++index)
        stops.push_back({ gradient.colors[index], gradient.colors.size() == 1 ? 0.0 : index / last });
    painter.fillPath(shape, DSShapes::linearGradient(shape.boundingRect(), QPointF(gradient.startPoint.x, gradient.startPoint.y),
                                 QPointF(gradient.endPoint.x, gradient.endPoint.y), stops));
}

}
