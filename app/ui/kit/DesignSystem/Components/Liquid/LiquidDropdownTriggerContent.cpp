#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidDropdownTriggerContent.h"

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace kestrovane {

namespace {

using DS::Colors::System;

qreal chevronSide()
{
    return DS::Icon::chevron().pixelSize();
}

}

LiquidDropdownTriggerContent::LiquidDropdownTriggerContent(Configuration configuration, QWidget* leading, QWidget* parent)
    : LiquidDropdownTriggerContent(std::move(configuration), leading, MotionPreferences::shared(), parent)
{
}

LiquidDropdownTriggerContent::LiquidDropdownTriggerContent(Configuration configuration, QWidget* leading, const MotionPreferences& motion, QWidget* parent)
    : QWidget(parent)
    , m_configuration(std::move(configuration))
    , m_leading(leading)
    , m_motion(motion)
    , m_hover(new DSMovementAnimator(m_configuration.isHovering ? 1 : 0, [this](double) { update(); }, this))
    , m_presented(new DSMovementAnimator(m_configuration.isPresented ? 1 : 0, [this](double) {
        colourLeading();
        update();
    }, this))
    , m_chevron(new DSMovementAnimator(m_configuration.isPresented ? std::numbers::pi : 0, [this](double) { update(); }, this))
{
    setAttribute(Qt::WA_NoSystemBackground);
    if (m_leading) {
        m_leading->setParent(this);
        m_leading->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(int(std::ceil(m_configuration.height)));
    colourLeading();
}

void LiquidDropdownTriggerContent::setConfiguration(Configuration configuration)
{
    const Configuration before = std::exchange(m_configuration, std::move(configuration));
    if (before.isHovering != m_configuration.isHovering)
        m_hover->animateTo(m_configuration.isHovering ? 1 : 0, dsHoverAnimation(m_configuration.isHovering));
    if (before.isPresented != m_configuration.isPresented) {
        m_presented->animateTo(m_configuration.isPresented ? 1 : 0, DS::Glass::Motion::hover);
        m_chevron->animateTo(m_configuration.isPresented ? std::numbers::pi : 0, dsMovementAnimation(DS::Glass::Motion::settle, m_motion.reduceMotion()));
    }
    setFixedHeight(int(std::ceil(m_configuration.height)));
    updateGeometry();
    layoutLeading();
    update();
}

QColor LiquidDropdownTriggerContent::controlFill() const
{
    // Clear is the hover fill at no opacity, so a fade never passes through black.
    const RGBAColor hover = DS::Colors::mix(DS::Colors::withOpacity(DS::Glass::Floating::controlFillHover, 0), DS::Glass::Floating::controlFillHover,
        m_hover->value());
    return DS::Colors::toQColor(DS::Colors::mix(hover, DS::Glass::Floating::controlFill, m_presented->value()));
}

QColor LiquidDropdownTriggerContent::foreground() const
{
    return DS::Colors::toQColor(
        DS::Colors::mix(DS::Colors::resolveForDarkAppearance(System::secondaryLabel), DS::Colors::resolveForDarkAppearance(System::label), m_presented->value()));
}

double LiquidDropdownTriggerContent::chevronAngle() const
{
    return m_chevron->value();
}

QFont LiquidDropdownTriggerContent::titleFont()
{
    QFont font = DS::Typography::badge();
    font.setWeight(QFont::DemiBold);
    return font;
}

qreal LiquidDropdownTriggerContent::titleSlotWidth() const
{
    const QFontMetricsF metrics(titleFont());
    qreal widest = metrics.horizontalAdvance(QString::fromStdString(m_configuration.title));
    for (const auto& reserved : m_configuration.reservedTitles)
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(reserved)));
    return std::ceil(widest);
}

std::pair<QFont, QString> LiquidDropdownTriggerContent::shownTitle(qreal width) const
{
    QFont font = titleFont();
    const QString title = QString::fromStdString(m_configuration.title);
    const qreal natural = QFontMetricsF(font).horizontalAdvance(title);
    if (natural <= width || natural <= 0)
        return { font, title };
    const qreal scale = std::max(width / natural, minimumTitleScale);
    font.setPointSizeF(-1);
    font.setPixelSize(std::max(1, int(std::floor(titleFont().pixelSize() * scale))));
    return { font, QFontMetricsF(font).elidedText(title, Qt::ElideRight, std::max<qreal>(width, 0)) };
}

QSize LiquidDropdownTriggerContent::leadingSize() const
{
    // A widget of a fixed size may give no size hint of its own.
    return m_leading ? m_leading->sizeHint().expandedTo(m_leading->minimumSize()) : QSize();
}

QSize LiquidDropdownTriggerContent::sizeHint() const
{
    qreal width = 2 * m_configuration.horizontalPadding;
    if (m_leading)
        width += leadingSize().width();
    int items = m_leading ? 1 : 0;
    if (m_configuration.showsTitle) {
        width += titleSlotWidth();
        ++items;
    }
    if (m_configuration.showsChevron) {
        width += chevronSide();
        ++items;
    }
    width += spacing * std::max(items - 1, 0);
    return { int(std::ceil(width)), int(std::ceil(m_configuration.height)) };
}

QSize LiquidDropdownTriggerContent::minimumSizeHint() const
{
    return { 0, int(std::ceil(m_configuration.height)) };
}

QRectF LiquidDropdownTriggerContent::chevronRect() const
{
    if (!m_configuration.showsChevron)
        return {};
    const qreal side = chevronSide();
    return { width() - m_configuration.horizontalPadding - side, (height() - side) / 2, side, side };
}

QRectF LiquidDropdownTriggerContent::titleRect() const
{
    if (!m_configuration.showsTitle)
        return {};
    qreal left = m_configuration.horizontalPadding;
    if (m_leading)
        left += leadingSize().width() + spacing;
    qreal right = width() - m_configuration.horizontalPadding;
    if (m_configuration.showsChevron)
        right -= chevronSide() + spacing;
    // The slot keeps its reserved width when there is room, and gives way when there is not.
    return { left, 0, std::max<qreal>(std::min(titleSlotWidth(), right - left), 0), qreal(height()) };
}

void LiquidDropdownTriggerContent::resizeEvent(QResizeEvent* event)
{
    layoutLeading();
    QWidget::resizeEvent(event);
}

void LiquidDropdownTriggerContent::layoutLeading()
{
    if (!m_leading)
        return;
    const QSize size = leadingSize();
    m_leading->setGeometry(int(std::round(m_configuration.horizontalPadding)), (height() - size.height()) / 2, size.width(), size.height());
}

void LiquidDropdownTriggerContent::colourLeading()
{
    if (!m_leading)
        return;
    QPalette colours = m_leading->palette();
    colours.setColor(QPalette::WindowText, foreground());
    m_leading->setPalette(colours);
}

void LiquidDropdownTriggerContent::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(DSShapes::roundedRectangle(rect(), m_configuration.cornerRadius), controlFill());
    const QRectF title = titleRect();
    if (title.width() > 0) {
        const auto [font, text] = shownTitle(title.width());
        painter.setFont(font);
        painter.setPen(foreground());
        painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }
    const QRectF chevron = chevronRect();
    if (!chevron.isEmpty()) {
        const QPixmap symbol = DS::Icon::symbol("chevron.down", DS::Icon::chevron(), DS::Colors::resolved(System::tertiaryLabel), devicePixelRatioF());
        painter.save();
        painter.translate(chevron.center());
        painter.rotate(chevronAngle() * 180 / std::numbers::pi);
        painter.drawPixmap(QRectF(-chevron.width() / 2, -chevron.height() / 2, chevron.width(), chevron.height()), symbol, symbol.rect());
        painter.restore();
    }
}

}
