#include "app/ui/kit/DesignSystem/Components/ToolbarInlineActionButton.h"

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/text/Localizer.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

// The plain style's pressed look: the label dims while held.
constexpr double pressedOpacity = 0.7;

}

ToolbarInlineActionButton::Metrics ToolbarInlineActionButton::metrics(Size size)
{
    if (size == Size::prominent)
        return { DS::Typography::label(), 20, 11, 96 };
    return { DS::Typography::badge(), 14, 8, std::nullopt };
}

ToolbarInlineActionButton::ToolbarInlineActionButton(Content content, std::function<void()> action, LiquidControlServices services, QWidget* parent)
    : FloatingBarButton(std::move(action), { .focusShape = DSKeyboardFocusShape::capsule(), .pressStyle = std::nullopt, .tooltipTitle = std::nullopt },
          services, parent)
    , m_content(std::move(content))
    , m_title(QString::fromStdString(Localizer::shared().localizedString(m_content.title)))
{
    if (m_content.accessibilityIdentifier)
        setObjectName(QString::fromStdString(*m_content.accessibilityIdentifier));
    setFixedSize(sizeHint());
    connect(this, &QAbstractButton::pressed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::released, this, qOverload<>(&QWidget::update));
}

void ToolbarInlineActionButton::setForeground(RGBAColor foreground)
{
    if (foreground == m_content.foreground)
        return;
    m_content.foreground = foreground;
    update();
}

QSize ToolbarInlineActionButton::sizeHint() const
{
    const Metrics metric = metrics(m_content.size);
    const QFontMetricsF fontMetrics(metric.font);
    qreal width = fontMetrics.horizontalAdvance(m_title) + 2 * metric.horizontalPadding;
    width = std::max(width, metric.minimumWidth.value_or(0));
    const qreal height = fontMetrics.height() + 2 * metric.verticalPadding;
    return { int(std::ceil(width)), int(std::ceil(height)) };
}

QPainterPath ToolbarInlineActionButton::hitShape() const
{
    return DSShapes::capsule(QRectF(rect()));
}

void ToolbarInlineActionButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        painter.setOpacity(pressedOpacity);
    const QRectF bounds = rect();
    painter.fillPath(DSShapes::capsule(bounds), DS::Colors::toQColor(m_content.fill));
    DSShapes::strokeInside(painter, bounds, bounds.height() / 2, m_content.border, 1);
    painter.setFont(metrics(m_content.size).font);
    painter.setPen(DS::Colors::toQColor(m_content.foreground));
    painter.drawText(bounds, Qt::AlignCenter | Qt::TextSingleLine, m_title);
}

}
