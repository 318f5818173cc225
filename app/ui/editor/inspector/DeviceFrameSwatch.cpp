#include "app/ui/editor/inspector/DeviceFrameSwatch.h"

#include "app/ui/kit/DesignSystem/Components/DSAccessibleElement.h"
#include "app/ui/kit/DesignSystem/Components/DSKeyboardFocusModifier.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidPressableStyle.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "platform/text/Localizer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

double swatchLength(double value) { return std::isfinite(value) ? std::max(0.0, value) : 0; }

}

DeviceFrameSwatch::DeviceFrameSwatch(const RGBAColor& fill, bool isSelected, std::function<void()> onSelect, const QString& accessibilityLabelText,
    const QString& accessibilityID, double diameter, double ringGap, QWidget* parent)
    : QAbstractButton(parent)
    , m_fill(fill.normalized())
    , m_isSelected(isSelected)
    , m_onSelect(std::move(onSelect))
    , m_diameter(swatchLength(diameter))
    , m_ringGap(swatchLength(ringGap))
    , m_hover(new DSMovementAnimator(0, [this](double) { update(); }, this))
{
    DSAccessible::installFactory();
    setAccessibleName(accessibilityLabelText);
    setObjectName(accessibilityID);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    const int cell = int(std::ceil(side()));
    setFixedSize(cell, cell);
    m_focus = dsKeyboardFocus(*this, side() / 2, 0.62, 1.5, [this] { select(); });
    new LiquidPressable(*this, LiquidPressableStyle { .scale = pressedScale });
    connect(this, &QAbstractButton::clicked, this, [this] { select(); });
}

void DeviceFrameSwatch::select()
{
    if (m_onSelect)
        m_onSelect();
}

void DeviceFrameSwatch::setFill(const RGBAColor& fill)
{
    const RGBAColor shown = fill.normalized();
    if (shown == m_fill)
        return;
    m_fill = shown;
    update();
}

void DeviceFrameSwatch::setSelected(bool selected)
{
    if (selected == m_isSelected)
        return;
    m_isSelected = selected;
    update();
}

double DeviceFrameSwatch::edgeOpacityNow() const
{
    if (m_isSelected)
        return edgeOpacity;
    return edgeOpacity + (hoveredEdgeOpacity - edgeOpacity) * m_hover->value();
}

QString DeviceFrameSwatch::accessibilityValue() const
{
    return QString::fromStdString(Localizer::shared().localizedString(m_isSelected ? "Selected" : "Not selected"));
}

QSize DeviceFrameSwatch::sizeHint() const { return size(); }

QAccessibleInterface* DeviceFrameSwatch::createAccessibleInterface()
{
    return new DSAccessibleElement(*this, { [this] { return accessibleName(); }, [this] { return accessibilityValue(); }, {} }, [this] { click(); });
}

void DeviceFrameSwatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double cell = side();
    const QRectF ring(0, 0, cell, cell);
    if (m_isSelected)
        DSShapes::strokeInside(painter, ring, cell / 2, DS::Colors::withOpacity(DS::Colors::resolveForDarkAppearance(DS::Colors::System::label), ringOpacity), ringWidth);
    const QRectF dot(m_ringGap, m_ringGap, m_diameter, m_diameter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(DS::Colors::toQColor(m_fill));
    painter.drawEllipse(dot);
    DSShapes::strokeInside(painter, dot, m_diameter / 2,
        DS::Colors::withOpacity(DS::Colors::resolveForDarkAppearance(DS::Colors::System::separator), edgeOpacityNow()), 1);
}

void DeviceFrameSwatch::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    m_hover->animateTo(1, DS::Motion::hover);
    QAbstractButton::enterEvent(event);
}

void DeviceFrameSwatch::leaveEvent(QEvent* event)
{
    m_hovered = false;
    m_hover->animateTo(0, DS::Motion::hover);
    QAbstractButton::leaveEvent(event);
}

bool DeviceFrameSwatch::hitButton(const QPoint& point) const
{
    const QPointF centre(side() / 2, side() / 2);
    const QPointF offset = QPointF(point) + QPointF(0.5, 0.5) - centre;
    return std::hypot(offset.x(), offset.y()) <= side() / 2;
}

}
