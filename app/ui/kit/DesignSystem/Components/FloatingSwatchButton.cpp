#include "app/ui/kit/DesignSystem/Components/FloatingSwatchButton.h"

#include "app/ui/kit/DesignSystem/Components/DSKeyboardFocusModifier.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace kestrovane {

FloatingSwatchButton::FloatingSwatchButton(
    QColor color, bool isSelected, QString accessibilityLabel, QString accessibilityValue, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , m_color(color)
    , m_isSelected(isSelected)
    , m_action(std::move(action))
{
    setAccessibleName(accessibilityLabel);
    setAccessibleDescription(accessibilityValue);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    // Room for the grown circle.
    const int side = static_cast<int>(std::ceil(diameter * hoverScale));
    setFixedSize(side, side);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
    m_hover = new DSMovementAnimator(0, [this](double) { update(); }, this);
    // The ring's activation takes Space and Return, only while enabled.
    m_focus = new DSKeyboardFocusModifier(*this, DSKeyboardFocusShape::roundedRectangle(10), 0.62, 1.5, m_action);
}

QSize FloatingSwatchButton::sizeHint() const
{
    return size();
}

void FloatingSwatchButton::setSelected(bool selected)
{
    m_isSelected = selected;
    update();
}

double FloatingSwatchButton::scale() const
{
    return 1 + (hoverScale - 1) * m_hover->value();
}

bool FloatingSwatchButton::event(QEvent* event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
        m_hover->animateTo(event->type() == QEvent::HoverEnter ? 1 : 0, DS::Motion::hover);
    return QAbstractButton::event(event);
}

void FloatingSwatchButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const double radius = diameter * scale() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(centre, radius, radius);
    if (m_isSelected) {
        // Inside the edge: the pen's middle one point in.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(DS::Colors::toQColor(DS::Colors::white(0.96)), 2 * scale()));
        painter.drawEllipse(centre, radius - scale(), radius - scale());
    }
}

}
