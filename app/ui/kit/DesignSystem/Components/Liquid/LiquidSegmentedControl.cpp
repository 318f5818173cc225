#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSegmentedControl.h"

#include "app/ui/kit/DesignSystem/Components/DSCompositedLayers.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSegment.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSHaptics.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"
#include "platform/text/Localizer.h"

#include <QFontMetricsF>
#include <QPainter>

#include <array>
#include <cmath>
#include <sstream>

namespace kestrovane {

namespace {

QFont semiboldSystemFont(int pixels)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setWeight(QFont::DemiBold);
    return font;
}

}

LiquidSegmentedMetrics LiquidSegmentedMetrics::of(LiquidSegmentedSize size)
{
    if (size == LiquidSegmentedSize::tab)
        return { 38, 14, 11, semiboldSystemFont(13), 9.5 };
    return { 32, 12, 9, semiboldSystemFont(12), 7 };
}

LiquidSegmentedControlView::LiquidSegmentedControlView(std::vector<Segment> items, std::function<std::optional<std::size_t>()> selectedOption,
    std::function<void(std::size_t)> writeOption, LiquidSegmentedSize size, LiquidControlServices services, QWidget* parent)
    : QWidget(parent)
    , m_items(std::move(items))
    , m_selectedOption(std::move(selectedOption))
    , m_writeOption(std::move(writeOption))
    , m_size(size)
    , m_metrics(LiquidSegmentedMetrics::of(size))
    , m_services(services)
    , m_thumb(new DSMovementAnimator(0, [this](double) { update(); }, this))
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedHeight(int(std::ceil(m_metrics.height + shadowMargin)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const std::size_t count = m_items.size();
    for (std::size_t index = 0; index < count; ++index) {
        const QMarginsF outer(index == 0 ? inset : 0, 0, index + 1 == count ? inset : 0, 0);
        const QString title = QString::fromStdString(Localizer::shared().localizedString(m_items[index].label));
        auto* segment = new LiquidSegment(*this, index, title, outer);
        // Segments without an identifier of their own carry the empty one.
        segment->setObjectName(QString::fromStdString(m_items[index].identifier.value_or("")));
        m_segments.push_back(segment);
        m_emphasis.push_back(new DSMovementAnimator(isSelected(index) ? 1 : 0, [segment](double) { segment->update(); }, this));
    }
    m_shownSelection = m_selectedOption();
    m_thumb->animateTo(double(selectedIndex()), std::nullopt);
}

qreal LiquidSegmentedControlView::segmentWidth() const
{
    const qreal available = std::max<qreal>(width() - 2 * inset, 0);
    return available / qreal(std::max<std::size_t>(m_items.size(), 1));
}

std::size_t LiquidSegmentedControlView::selectedIndex() const
{
    return m_selectedOption().value_or(0);
}

bool LiquidSegmentedControlView::isSelected(std::size_t index) const
{
    const std::optional<std::size_t> selected = m_selectedOption();
    return selected && index < m_items.size() && m_items[index].option == *selected;
}

QRectF LiquidSegmentedControlView::thumbRect() const
{
    const qreal s = segmentWidth();
    return { m_thumb->value() * s + inset, inset, s, std::max<qreal>(m_metrics.height - 2 * inset, 0) };
}

QColor LiquidSegmentedControlView::textColor(std::size_t index) const
{
    using DS::Colors::System;
    const double emphasis = index < m_emphasis.size() ? m_emphasis[index]->value() : 0;
    return DS::Colors::toQColor(DS::Colors::mix(DS::Colors::resolveForDarkAppearance(System::secondaryLabel),
        DS::Colors::resolveForDarkAppearance(System::label), emphasis));
}

void LiquidSegmentedControlView::select(std::size_t index)
{
    if (index >= m_items.size() || isSelected(index))
        return;
    m_services.hapticsOrShared().perform(DSHaptics::Pattern::levelChange);
    m_writeOption(m_items[index].option);
    refreshSelection();
}

void LiquidSegmentedControlView::refreshSelection()
{
    followSelection();
    update();
}

void LiquidSegmentedControlView::followSelection()
{
    const std::optional<std::size_t> selected = m_selectedOption();
    if (selected == m_shownSelection)
        return;
    m_shownSelection = selected;
    m_thumb->animateTo(double(selectedIndex()), dsMovementAnimation(DS::Glass::Motion::pop, m_services.motionOrShared().reduceMotion()));
    for (std::size_t index = 0; index < m_items.size(); ++index)
        followEmphasis(index, false);
}

void LiquidSegmentedControlView::followEmphasis(std::size_t index, bool hoverChange)
{
    const bool emphasised = isSelected(index) || (m_hoveredOption && *m_hoveredOption == m_items[index].option);
    // Hover fades in quickly and out slowly; a new selection cross-fades the titles.
    m_emphasis[index]->animateTo(emphasised ? 1 : 0, hoverChange ? dsHoverAnimation(m_hoveredOption.has_value()) : DS::Glass::Motion::hover);
}

void LiquidSegmentedControlView::hoverEntered(std::size_t index)
{
    m_hoveredOption = m_items.at(index).option;
    for (std::size_t each = 0; each < m_items.size(); ++each)
        followEmphasis(each, true);
}

void LiquidSegmentedControlView::hoverLeft(std::size_t index)
{
    // Moving straight onto the next segment may bring its enter first; that hover stays.
    if (m_hoveredOption != m_items.at(index).option)
        return;
    m_hoveredOption.reset();
    for (std::size_t each = 0; each < m_items.size(); ++each)
        followEmphasis(each, true);
}

QSize LiquidSegmentedControlView::sizeHint() const
{
    const QFontMetricsF metrics(m_metrics.labelFont);
    qreal widest = 0;
    for (const auto* segment : m_segments)
        widest = std::max(widest, metrics.horizontalAdvance(segment->text()));
    const qreal width = (widest + 24) * qreal(std::max<std::size_t>(m_items.size(), 1)) + 2 * inset;
    return { int(std::ceil(width)), int(std::ceil(m_metrics.height + shadowMargin)) };
}

void LiquidSegmentedControlView::resizeEvent(QResizeEvent* event)
{
    layoutSegments();
    QWidget::resizeEvent(event);
}

void LiquidSegmentedControlView::layoutSegments()
{
    const qreal s = segmentWidth();
    const qreal labelHeight = std::ceil(QFontMetricsF(m_metrics.labelFont).height()) + 2 * m_metrics.labelSpace;
    const qreal top = (m_metrics.height - labelHeight) / 2;
    const std::size_t count = m_segments.size();
    for (std::size_t index = 0; index < count; ++index) {
        const qreal leading = index == 0 ? inset : 0;
        const qreal trailing = index + 1 == count ? inset : 0;
        const QRectF frame(inset + qreal(index) * s - leading, top, s + leading + trailing, labelHeight);
        m_segments[index]->setGeometry(frame.toRect());
    }
}

void LiquidSegmentedControlView::paintEvent(QPaintEvent*)
{
    followSelection();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF well(0, 0, width(), m_metrics.height);
    const qreal wellRadius = m_metrics.wellRadius;
    const std::array wellShadow { DSShadow { DS::Glass::controlInsetShadow, 1, { 0, 1 } } };
    std::ostringstream key;
    key << "segmentedWell:" << wellRadius;
    DSCompositedLayers::shared().paint(painter, well, key.str(), [wellRadius](QPainter& layers, const QRectF& frame) {
        layers.fillPath(DSShapes::roundedRectangle(frame, wellRadius), DS::Colors::toQColor(DS::Glass::wellFill));
    }, wellShadow);
    const QRectF thumb = thumbRect();
    if (thumb.width() > 0 && thumb.height() > 0) {
        painter.fillPath(DSShapes::roundedRectangle(thumb, m_metrics.thumbRadius), DS::Colors::toQColor(DS::Glass::cardFill));
        DSShapes::strokeInside(painter, thumb, m_metrics.thumbRadius, DS::Glass::segmentedThumbStroke, 1);
    }
}

}
