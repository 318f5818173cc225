#include "app/ui/kit/DesignSystem/Components/ColorPicker/GradientPreview.h"

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace kestrovane {

GradientPreviewRules::Endpoints GradientPreviewRules::endpoints(std::optional<double> angle)
{
    const double theta = angle.value_or(90) * std::numbers::pi / 180;
    const double sine = std::sin(theta);
    const double cosine = std::cos(theta);
    return { { 0.5 - 0.5 * sine, 0.5 + 0.5 * cosine }, { 0.5 + 0.5 * sine, 0.5 - 0.5 * cosine } };
}

GradientPreview::GradientPreview(std::function<RGBAColor()> start, std::function<RGBAColor()> end, std::function<std::optional<double>()> angle,
    QWidget* parent)
    : QWidget(parent)
    , m_start(std::move(start))
    , m_end(std::move(end))
    , m_angle(std::move(angle))
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedHeight(32);
}

void GradientPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    // A non-finite angle has no direction; the gradient then reads as the start colour's flat fill.
    const auto [from, to] = GradientPreviewRules::endpoints(m_angle());
    QBrush fill = DSShapes::linearGradient(bounds, std::isfinite(from.x()) ? from : QPointF(0, 0), std::isfinite(to.x()) ? to : QPointF(0, 0),
        { { m_start().normalized(), 0 }, { m_end().normalized(), 1 } });
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(DSShapes::roundedRectangle(bounds, 8));
    DSShapes::strokeInside(painter, bounds, 8, DS::Colors::withOpacity(DS::Colors::resolveForDarkAppearance(DS::Colors::System::separator), 0.3), 1);
}

}
