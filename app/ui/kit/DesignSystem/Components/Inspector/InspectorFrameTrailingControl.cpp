#include "app/ui/kit/DesignSystem/Components/Inspector/InspectorFrameTrailingControl.h"

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace kestrovane {

namespace {

// The chevron's square: the symbol font's size.
qreal trailingChevronSide() { return DS::Icon::chevron().pixelSize(); }

}

InspectorFrameTrailingControl::InspectorFrameTrailingControl(QWidget* content, LiquidControlServices services, QWidget* parent)
    : QWidget(parent)
    , m_content(content)
    , m_services(services)
    , m_presented(new DSMovementAnimator(0, [this](double) { update(); }, this))
    , m_hover(new DSMovementAnimator(0, [this](double) { update(); }, this))
    , m_chevron(new DSMovementAnimator(0, [this](double) { update(); }, this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (m_content) {
        m_content->setParent(this);
        m_content->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    setFixedHeight(int(height));
}

void InspectorFrameTrailingControl::setPresented(bool presented)
{
    if (presented == m_isPresented)
        return;
    m_isPresented = presented;
    m_presented->animateTo(presented ? 1 : 0, DS::Glass::Motion::hover);
    m_chevron->animateTo(presented ? std::numbers::pi : 0,
        dsMovementAnimation(DS::Glass::Motion::hover, m_services.motionOrShared().reduceMotion()));
}

void InspectorFrameTrailingControl::setHovering(bool hovering)
{
    if (hovering == m_isHovering)
        return;
    m_isHovering = hovering;
    m_hover->animateTo(hovering ? 1 : 0, DS::Motion::hover);
}

QColor InspectorFrameTrailingControl::controlFill() const
{
    // Both fills are white, so fading the hover fill's opacity keeps its colour on the way.
    const RGBAColor hovered = DS::Colors::withOpacity(DS::Glass::Floating::controlFillHover, m_hover->value());
    return DS::Colors::toQColor(DS::Colors::mix(hovered, DS::Glass::Floating::controlFill, m_presented->value()));
}

double InspectorFrameTrailingControl::chevronAngle() const { return m_chevron->value(); }

bool InspectorFrameTrailingControl::isMoving() const { return m_presented->isRunning() || m_hover->isRunning() || m_chevron->isRunning(); }

QSize InspectorFrameTrailingControl::contentSize() const
{
    return m_content ? m_content->sizeHint().expandedTo(m_content->minimumSize()) : QSize();
}

QSize InspectorFrameTrailingControl::sizeHint() const
{
    const qreal content = contentSize().width();
    return { int(std::ceil(leadingPadding + content + spacing + trailingChevronSide() + trailingPadding)), int(height) };
}

QRectF InspectorFrameTrailingControl::chevronRect() const
{
    const qreal side = trailingChevronSide();
    return { width() - trailingPadding - side, (height - side) / 2, side, side };
}

void InspectorFrameTrailingControl::contentChanged()
{
    updateGeometry();
    resize(sizeHint());
    if (m_content) {
        const QSize size = contentSize();
        m_content->setGeometry(int(leadingPadding), int(std::round((height - size.height()) / 2)), size.width(), size.height());
    }
    update();
}

void InspectorFrameTrailingControl::resizeEvent(QResizeEvent* event)
{
    if (m_content) {
        const QSize size = contentSize();
        m_content->setGeometry(int(leadingPadding), int(std::round((height - size.height()) / 2)), size.width(), size.height());
    }
    QWidget::resizeEvent(event);
}

void InspectorFrameTrailingControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(controlFill());
    painter.drawPath(DSShapes::roundedRectangle(QRectF(rect()), cornerRadius));
    const QRectF chevron = chevronRect();
    const QPixmap symbol = DS::Icon::symbol("chevron.down", DS::Icon::chevron(), DS::Colors::resolved(DS::Colors::System::tertiaryLabel),
        devicePixelRatioF());
    painter.save();
    painter.translate(chevron.center());
    painter.rotate(chevronAngle() * 180 / std::numbers::pi);
    painter.translate(-chevron.center());
    painter.drawPixmap(chevron, symbol, QRectF(symbol.rect()));
    painter.restore();
}

}
