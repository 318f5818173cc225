#include "app/ui/kit/DesignSystem/Components/DrawToolIconButton.h"

#include "app/ui/kit/DesignSystem/Components/EditorToolbarKeyboardFocus.h"
#include "app/ui/kit/DesignSystem/Components/EditorToolbarTooltip.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSSymbol.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"

#include <QEvent>
#include <QFontInfo>
#include <QPainter>

namespace kestrovane {

void paintToolbarButtonPlates(QPainter& painter, const QRectF& frame, double cornerRadius, double fillOpacity, double hoverOpacity)
{
    const auto plate = DSShapes::roundedRectangle(frame, cornerRadius);
    if (fillOpacity > 0)
        painter.fillPath(plate, DS::Colors::withOpacity(DS::Colors::toQColor(DS::Glass::Floating::controlFill), fillOpacity));
    if (hoverOpacity > 0)
        painter.fillPath(plate, DS::Colors::withOpacity(DS::Colors::toQColor(DS::Glass::Floating::controlFillHover), hoverOpacity));
}

DrawToolIconButton::DrawToolIconButton(std::string icon, bool isActive, bool spaceActivates, std::optional<std::string> tooltip, int width,
    std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , m_icon(std::move(icon))
    , m_isActive(isActive)
    , m_action(std::move(action))
{
    setFixedSize(width, height);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
    m_hover = new DSMovementAnimator(0, [this](double) { update(); }, this);
    m_focus = editorToolbarKeyboardFocus(*this, cornerRadius, { .onActivate = m_action, .onSpace = {}, .onFocusChange = {}, .spaceActivates = spaceActivates });
    m_tooltip = editorToolbarTooltip(*this, std::move(tooltip));
}

void DrawToolIconButton::setActive(bool active)
{
    m_isActive = active;
    update();
}

double DrawToolIconButton::activeFillOpacity() const
{
    return m_isActive ? 1 : 0;
}

// The hover plate is clear while the button is active, whatever the pointer does.
double DrawToolIconButton::hoverFillOpacity() const
{
    return m_isActive ? 0 : m_hover->value();
}

QColor DrawToolIconButton::iconColor() const
{
    return DS::Colors::resolved(m_isActive ? DS::Colors::System::label : DS::Colors::System::secondaryLabel);
}

bool DrawToolIconButton::event(QEvent* event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
        m_isHovering = event->type() == QEvent::HoverEnter;
        m_hover->animateTo(m_isHovering ? 1 : 0, DS::Motion::hover);
        m_tooltip->setHovered(m_isHovering);
    }
    return QAbstractButton::event(event);
}

void DrawToolIconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = rect();
    paintToolbarButtonPlates(painter, frame, cornerRadius, activeFillOpacity(), hoverFillOpacity());
    const int side = QFontInfo(DS::Icon::control()).pixelSize();
    const QPixmap symbol = DSSymbol::pixmap(m_icon, side, iconColor(), devicePixelRatioF());
    const QSizeF symbolSize = QSizeF(symbol.size()) / symbol.devicePixelRatio();
    painter.drawPixmap(QPointF(frame.center().x() - symbolSize.width() / 2, frame.center().y() - symbolSize.height() / 2), symbol);
}

}
