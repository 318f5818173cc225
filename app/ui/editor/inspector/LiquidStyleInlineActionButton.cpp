#include "app/ui/editor/inspector/LiquidStyleInlineActionButton.h"

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/text/Localizer.h"

#include <QEvent>
#include <QPainter>

namespace kestrovane {

LiquidStyleInlineActionButton::LiquidStyleInlineActionButton(std::string systemName, const std::string& label, const QString& accessibilityIdentifier,
    bool isDestructive, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent)
    , m_systemName(std::move(systemName))
    , m_isDestructive(isDestructive)
{
    setObjectName(accessibilityIdentifier);
    const QString text = QString::fromStdString(Localizer::shared().localizedString(label));
    setAccessibleName(text);
    setToolTip(text.toHtmlEscaped());
    setFixedSize(side, side);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_NoSystemBackground);
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
}

void LiquidStyleInlineActionButton::setSelected(bool selected)
{
    m_isSelected = selected;
    update();
}

void LiquidStyleInlineActionButton::setBaseOpacity(double opacity)
{
    m_baseOpacity = opacity;
    update();
}

bool LiquidStyleInlineActionButton::showsPlate() const
{
    return (m_hovered || m_isSelected) && isEnabled();
}

double LiquidStyleInlineActionButton::shownOpacity() const
{
    return isEnabled() ? 1 : disabledOpacity;
}

void LiquidStyleInlineActionButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(shownOpacity() * m_baseOpacity);
    if (showsPlate())
        painter.fillPath(DSShapes::roundedRectangle(rect(), 8), DS::Colors::toQColor(DS::Glass::menuRowHover));
    const QColor colour = DS::Colors::resolved(m_isDestructive ? DS::Colors::System::red : DS::Colors::System::secondaryLabel);
    const QPixmap symbol = DS::Icon::symbol(m_systemName, DS::Icon::control(), colour, devicePixelRatioF());
    const QSizeF size = QSizeF(symbol.size()) / symbol.devicePixelRatio();
    painter.drawPixmap(QRectF(QRectF(rect()).center() - QPointF(size.width() / 2, size.height() / 2), size), symbol, QRectF(symbol.rect()));
}

void LiquidStyleInlineActionButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void LiquidStyleInlineActionButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void LiquidStyleInlineActionButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

}
