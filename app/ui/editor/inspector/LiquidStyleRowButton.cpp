#include "app/ui/editor/inspector/LiquidStyleRowButton.h"

#include "app/ui/kit/DesignSystem/Components/DSFocusRingVisibility.h"
#include "app/ui/kit/DesignSystem/Components/DSKeyboardFocusModifier.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidMenuRowHover.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"

#include <QPainter>

namespace kestrovane {

LiquidStyleRowButton::LiquidStyleRowButton(QWidget* parent)
    : QAbstractButton(parent)
{
    DSAccessible::installFactory();
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(rowHeight);
    m_highlight = new DSMovementAnimator(0, [this](double) { update(); }, this);
    m_focus = dsKeyboardFocus(*this, LiquidMenuRowHover::radius, 0.62, 1.5, [this] { click(); }, [this](bool) { followActive(); });
    m_focus->setRingInsets({ LiquidMenuRowHover::horizontalInset, 2, LiquidMenuRowHover::horizontalInset, 2 });
    m_visibility = DSFocusRingVisibility::shared().changed().connect([this](bool) { followActive(); });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onTap)
            m_onTap();
    });
}

LiquidStyleRowButton::~LiquidStyleRowButton()
{
    m_visibility.disconnect();
}

void LiquidStyleRowButton::setOnTap(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
}

void LiquidStyleRowButton::setOnHover(std::function<void(bool)> onHover)
{
    m_onHover = std::move(onHover);
}

void LiquidStyleRowButton::setOnActiveChange(std::function<void()> onActiveChange)
{
    m_onActiveChange = std::move(onActiveChange);
}

void LiquidStyleRowButton::setHovered(bool hovered)
{
    m_hovered = hovered;
    followActive();
}

void LiquidStyleRowButton::setHeldActive(bool held)
{
    m_heldActive = held;
    followActive();
}

bool LiquidStyleRowButton::isFocusVisible() const
{
    return m_focus->isFocused() && DSFocusRingVisibility::shared().isKeyboardFocusVisible();
}

bool LiquidStyleRowButton::isActive() const
{
    return m_hovered || m_heldActive || isFocusVisible();
}

double LiquidStyleRowButton::shownHighlight() const
{
    return m_highlight->value();
}

void LiquidStyleRowButton::followActive()
{
    const bool active = isActive();
    if (active == m_shownActive)
        return;
    m_shownActive = active;
    m_highlight->animateTo(active ? 1 : 0, active ? DS::Glass::Motion::hoverIn : DS::Glass::Motion::hoverOut);
    if (m_onActiveChange)
        m_onActiveChange();
}

QSize LiquidStyleRowButton::sizeHint() const
{
    return { 240, rowHeight };
}

void LiquidStyleRowButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    LiquidMenuRowHover::paint(painter, rect(), m_highlight->value());
    paintContent(painter, QRectF(rect()).adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding));
}

void LiquidStyleRowButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    if (m_onHover)
        m_onHover(true);
}

void LiquidStyleRowButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    if (m_onHover)
        m_onHover(false);
}

}
