#include "app/ui/kit/DesignSystem/Components/SheetHeaderIconButton.h"

#include "app/ui/kit/DesignSystem/Components/DSFormFieldLabel.h"
#include "app/ui/kit/DesignSystem/Components/DSKeyboardFocusModifier.h"
#include "app/ui/kit/DesignSystem/Components/HoverHighlight.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"

#include <QPainter>

namespace kestrovane {

namespace {

constexpr qreal disabledOpacity = 0.45;

}

SheetHeaderIconButton::SheetHeaderIconButton(Settings settings, QWidget* shortcutScope, QWidget* parent)
    : QAbstractButton(parent)
    , m_settings(std::move(settings))
{
    setFixedSize(side, side);
    setCursor(Qt::ArrowCursor);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    m_hover = new DSMovementAnimator(0, [this](double) { update(); }, this);
    hoverHighlight(*this, 8);
    dsKeyboardFocus(*this, 8, 0.55, 1.25, m_settings.action);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_settings.action)
            m_settings.action();
    });
    setEnabled(!m_settings.isDisabled);
    if (m_settings.shortcut && !m_settings.isDisabled) {
        m_shortcut = new QShortcut(*m_settings.shortcut, shortcutScope ? shortcutScope : this);
        m_shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(m_shortcut, &QShortcut::activated, this, [this] {
            if (isEnabled() && m_settings.action)
                m_settings.action();
        });
    }
    // Tooltips are read as rich text; help text is plain.
    if (m_settings.helpText)
        setToolTip(m_settings.helpText->toHtmlEscaped());
    setAccessibleName(m_settings.accessibilityLabelText);
    setOptionalAccessibilityIdentifier(*this, m_settings.accessibilityIdentifier);
}

QColor SheetHeaderIconButton::symbolColor() const
{
    using DS::Colors::System;
    return DS::Colors::mix(DS::Colors::resolved(System::secondaryLabel), DS::Colors::resolved(System::label), m_hover->value());
}

void SheetHeaderIconButton::setHovering(bool hovering)
{
    if (m_isHovering == hovering)
        return;
    m_isHovering = hovering;
    m_hover->animateTo(hovering ? 1 : 0, DS::Motion::hover);
}

void SheetHeaderIconButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void SheetHeaderIconButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

void SheetHeaderIconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!isEnabled())
        painter.setOpacity(disabledOpacity);
    const QFont font = DS::Typography::badge();
    const QPixmap symbol = DS::Icon::symbol(m_settings.systemName, font, symbolColor(), devicePixelRatioF());
    const QSizeF size = symbol.deviceIndependentSize();
    painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), symbol);
}

}
