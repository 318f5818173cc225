#include "app/ui/kit/DesignSystem/Components/EditorToolbarPrimaryButton.h"

#include "app/ui/kit/DesignSystem/Components/DSAccessibleElement.h"
#include "app/ui/kit/DesignSystem/Components/EditorToolbarKeyboardFocus.h"
#include "app/ui/kit/DesignSystem/Components/EditorToolbarTooltip.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace kestrovane {

EditorToolbarPrimaryButton::EditorToolbarPrimaryButton(QString title, std::optional<std::string> tooltip, const QString& accessibilityIdentifier,
    bool spaceActivates, std::function<void()> action, LiquidControlServices services, QWidget* parent)
    : QAbstractButton(parent)
    , m_title(std::move(title))
    , m_action(std::move(action))
{
    DSAccessible::installFactory();
    setObjectName(accessibilityIdentifier);
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_NoSystemBackground);
    const auto run = [this] {
        if (m_action)
            m_action();
    };
    m_focus = editorToolbarKeyboardFocus(*this, cornerRadius, { .onActivate = run, .spaceActivates = spaceActivates });
    if (tooltip && tooltip->empty())
        tooltip.reset();
    m_tooltip = editorToolbarTooltip(*this, std::move(tooltip), services);
    m_hover = new DSMovementAnimator(0, [this](double) { update(); }, this);
    connect(this, &QAbstractButton::clicked, this, run);
    setFixedSize(sizeHint());
}

double EditorToolbarPrimaryButton::fillOpacity() const
{
    return restFillOpacity + (hoverFillOpacity - restFillOpacity) * m_hover->value();
}

QSize EditorToolbarPrimaryButton::sizeHint() const
{
    const QFontMetricsF metrics(DS::Typography::badge());
    return { static_cast<int>(std::ceil(metrics.horizontalAdvance(m_title) + 2 * horizontalPadding)), buttonHeight };
}

void EditorToolbarPrimaryButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plate = rect();
    painter.fillPath(DSShapes::roundedRectangle(plate, cornerRadius),
        DS::Colors::toQColor(DS::Colors::withOpacity(DS::Colors::toolbarPrimaryButtonFill(), fillOpacity())));
    DSShapes::strokeInside(painter, plate, cornerRadius,
        DS::Colors::withOpacity(DS::Colors::resolveForDarkAppearance(DS::Colors::System::separator), 0.3), 1);
    painter.setFont(DS::Typography::badge());
    painter.setPen(DS::Colors::toQColor(DS::Colors::toolbarPrimaryButtonLabel()));
    painter.drawText(plate.adjusted(horizontalPadding, 0, -horizontalPadding, 0), Qt::AlignCenter | Qt::TextSingleLine, m_title);
}

bool EditorToolbarPrimaryButton::hitButton(const QPoint& point) const
{
    return DSShapes::roundedRectangle(rect(), cornerRadius).contains(QPointF(point) + QPointF(0.5, 0.5));
}

void EditorToolbarPrimaryButton::enterEvent(QEnterEvent* event)
{
    setHovering(true);
    QAbstractButton::enterEvent(event);
}

void EditorToolbarPrimaryButton::leaveEvent(QEvent* event)
{
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

void EditorToolbarPrimaryButton::setHovering(bool hovering)
{
    if (hovering == m_isHovering)
        return;
    m_isHovering = hovering;
    m_hover->animateTo(hovering ? 1 : 0, DS::Glass::Motion::hover);
    m_tooltip->setHovered(hovering);
}

QAccessibleInterface* EditorToolbarPrimaryButton::createAccessibleInterface()
{
    return new DSAccessibleElement(*this, { [this] { return m_title; }, {}, {} }, [this] { click(); });
}

}
