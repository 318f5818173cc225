#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidPillSlider.h"

#include "app/ui/kit/DesignSystem/Components/DSFocusRingVisibility.h"
#include "app/ui/kit/DesignSystem/Components/DSSliderAccessible.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCardBackground.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSHaptics.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSTabularDigits.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace kestrovane {

namespace {

const QPointF pillTickAnchor { 0.5, 0.5 };

}

LiquidPillSlider::LiquidPillSlider(QString label, LiquidBinding<double> value, Range range, std::vector<double> snapValues,
    std::vector<double> hapticMarks, Format format, std::function<void(bool)> onEditingChanged, bool showsDragBubble, bool showsValue,
    LiquidControlServices services, QWidget* parent)
    : QWidget(parent)
    , m_label(std::move(label))
    , m_value(std::move(value))
    , m_range(range)
    , m_snapValues(std::move(snapValues))
    , m_hapticMarks(std::move(hapticMarks))
    , m_format(std::move(format))
    , m_onEditingChanged(std::move(onEditingChanged))
    , m_showsDragBubble(showsDragBubble)
    , m_showsValue(showsValue)
    , m_services(services)
    , m_keyboardBurst(m_services.executorOrShared(), [this](bool editing) { editingChanged(editing); })
{
    const auto repaint = [this](double) { update(); };
    m_engagement = new DSMovementAnimator(0, repaint, this);
    m_fill = new DSMovementAnimator(0, repaint, this);
    m_handlePosition = new DSMovementAnimator(0, [this](double) {
        updateBubble();
        update();
    }, this);
    m_handleOpacity = new DSMovementAnimator(0, repaint, this);
    const QSizeF restingHandle = PillSliderModel::handleSize(false, false, reduceMotion());
    m_handleWidth = new DSMovementAnimator(restingHandle.width(), repaint, this);
    m_handleHeight = new DSMovementAnimator(restingHandle.height(), repaint, this);
    m_ring = new DSMovementAnimator(0, repaint, this);
    m_tickScale = new DSMovementAnimator(1, repaint, this);
    for (DSMovementAnimator*& tick : m_ticks)
        tick = new DSMovementAnimator(0, repaint, this);
    DSAccessible::installFactory();
    setAccessibleName(m_label);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedHeight(int(PillSliderModel::fixedHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_focusVisibility = DSFocusRingVisibility::shared().changed().connect([this](bool) { update(); });
    followFraction(true);
}

LiquidPillSlider::~LiquidPillSlider()
{
    endEditsOnRemoval();
    delete m_bubble;
}

QSize LiquidPillSlider::sizeHint() const
{
    return { 240, int(PillSliderModel::fixedHeight) };
}

PillSliderModel LiquidPillSlider::model() const
{
    return { .lower = m_range.lowerBound, .upper = m_range.upperBound, .snapValues = m_snapValues, .hapticMarks = m_hapticMarks,
        .width = qreal(width()), .height = qreal(height()) };
}

double LiquidPillSlider::value() const
{
    return m_value.get();
}

QString LiquidPillSlider::formattedValue() const
{
    return m_format ? QString::fromStdString(m_format(value())) : QString();
}

bool LiquidPillSlider::reduceMotion() const
{
    return m_services.motionOrShared().reduceMotion();
}

bool LiquidPillSlider::showsBubble() const
{
    return m_dragging && m_showsDragBubble && m_showsValue;
}

bool LiquidPillSlider::isFocusRingShown() const
{
    return hasFocus() && DSFocusRingVisibility::shared().isKeyboardFocusVisible();
}

// One element read by its label and formatted value.
QAccessibleInterface* LiquidPillSlider::createAccessibleInterface()
{
    return new DSSliderAccessible(*this,
        { .name = [this] { return label(); },
            .valueText = [this] { return formattedValue(); },
            .value = [this] { return value(); },
            .minimum = [this] { return model().lower; },
            .maximum = [this] { return model().upper; },
            .step = [this] { return model().span() / 20; },
            .increase = [this] { adjustValue(Direction::increment); },
            .decrease = [this] { adjustValue(Direction::decrement); } });
}

void LiquidPillSlider::refreshValue()
{
    followFraction();
    updateBubble();
    update();
}

void LiquidPillSlider::editingChanged(bool editing)
{
    if (m_onEditingChanged)
        m_onEditingChanged(editing);
}

void LiquidPillSlider::followFraction(bool immediately)
{
    const double f = model().fraction(value());
    if (f == m_fractionTarget)
        return;
    m_fractionTarget = f;
    const bool rm = reduceMotion();
    const bool detents = !m_snapValues.empty();
    const std::optional<DSAnimation> detent = immediately ? std::nullopt : dsMovementAnimation(DS::Glass::Motion::detent, rm);
    m_fill->animateTo(f, detents ? detent : std::nullopt);
    // The handle follows a free drag exactly; keyboard and outside changes glide.
    std::optional<DSAnimation> handle = detent;
    if (!detents)
        handle = immediately || m_dragging ? std::nullopt : dsMovementAnimation(DS::Glass::Motion::drag, rm);
    m_handlePosition->animateTo(f, handle);
    for (int i = 0; i < PillSliderModel::tickCount; ++i)
        m_ticks[size_t(i)]->animateTo(PillSliderModel::tickOn(i, f) ? 1 : 0, immediately ? std::nullopt : std::optional(DS::Glass::Motion::settle));
}

void LiquidPillSlider::followEngagement(const std::optional<DSAnimation>& handleAnimation)
{
    // The cross-fades keep their timing under reduced motion; the handle's size does not animate.
    const bool engaged = isEngaged();
    m_engagement->animateTo(engaged ? 1 : 0, DS::Glass::Motion::hover);
    m_handleOpacity->animateTo(engaged ? 1 : 0, DS::Glass::Motion::settle);
    followHandle(handleAnimation);
}

void LiquidPillSlider::followHandle(const std::optional<DSAnimation>& animation)
{
    const bool rm = reduceMotion();
    const QSizeF size = PillSliderModel::handleSize(isEngaged(), m_dragging, rm);
    const std::optional<DSAnimation> moving = dsMovementAnimation(animation, rm);
    m_handleWidth->animateTo(size.width(), moving);
    m_handleHeight->animateTo(size.height(), moving);
    m_ring->animateTo(m_dragging ? 1 : 0, moving);
    m_tickScale->animateTo(dsMovementScale(PillSliderModel::draggingTickScale, m_dragging, pillTickAnchor, rm).scale, moving);
}

void LiquidPillSlider::setDragging(bool dragging, const std::optional<DSAnimation>& animation)
{
    m_dragging = dragging;
    followEngagement(animation);
    if (dragging && showsBubble()) {
        if (!m_bubble)
            m_bubble = new LiquidPillBubble(*window(), m_services.motionOrShared());
        updateBubble();
        m_bubble->present(true, animation);
    } else if (!dragging && m_bubble && m_bubble->isPresented()) {
        m_bubble->present(false, animation);
    }
    update();
}

void LiquidPillSlider::updateBubble()
{
    if (!m_bubble || !m_bubble->isPresented())
        return;
    m_bubble->setLabel(formattedValue());
    const QPointF anchor = model().bubbleAnchor(m_handlePosition->value());
    m_bubble->centreOn(mapTo(window(), anchor.toPoint()) + (anchor - anchor.toPoint()));
}

void LiquidPillSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton
        || !DSShapes::roundedRectangle(rect(), PillSliderModel::cornerRadius).contains(event->position())) {
        event->ignore();
        return;
    }
    m_pointerDown = true;
    dragChanged(event->position().x());
}

void LiquidPillSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pointerDown) {
        event->ignore();
        return;
    }
    dragChanged(event->position().x());
}

void LiquidPillSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pointerDown) {
        event->ignore();
        return;
    }
    m_pointerDown = false;
    dragEnded();
}

void LiquidPillSlider::dragChanged(double x)
{
    if (!m_dragging) {
        setDragging(true, reduceMotion() ? DS::Motion::quickFade : DS::Motion::floatingReveal);
        editingChanged(true);
    }
    const PillSliderModel layout = model();
    const double current = value();
    const double candidate = layout.dragCandidate(x);
    // A range whose bounds are no numbers has no value to write.
    if (std::isfinite(candidate) && (candidate != current || std::isnan(current))) {
        if (layout.dragPlaysHaptic(current, candidate))
            m_services.hapticsOrShared().perform(DSHaptics::Pattern::alignment);
        m_value.set(candidate);
    }
    refreshValue();
}

void LiquidPillSlider::dragEnded()
{
    if (!m_dragging)
        return;
    setDragging(false, reduceMotion() ? DS::Motion::quickFade : DS::Glass::Motion::release);
    editingChanged(false);
}

void LiquidPillSlider::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        adjustValue(Direction::decrement);
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        adjustValue(Direction::increment);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // The arrows are the slider's, also when the value cannot move.
    event->accept();
}

void LiquidPillSlider::adjustValue(Direction direction)
{
    const double current = value();
    const double adjusted = model().adjustedValue(direction, current);
    if (adjusted == current || !std::isfinite(adjusted))
        return;
    m_keyboardBurst.beginIfNeeded();
    m_value.set(adjusted);
    m_services.hapticsOrShared().perform(DSHaptics::Pattern::levelChange);
    m_keyboardBurst.scheduleEnd();
    refreshValue();
}

void LiquidPillSlider::endEditsOnRemoval()
{
    m_pointerDown = false;
    if (m_dragging) {
        setDragging(false, std::nullopt);
        editingChanged(false);
    }
    m_keyboardBurst.finish();
}

void LiquidPillSlider::hideEvent(QHideEvent* event)
{
    // A window minimised hides its widgets too; only a slider taken away ends its edits.
    if (!event->spontaneous())
        endEditsOnRemoval();
    QWidget::hideEvent(event);
}

void LiquidPillSlider::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    followEngagement(DS::Glass::Motion::settle);
    QWidget::enterEvent(event);
}

void LiquidPillSlider::leaveEvent(QEvent* event)
{
    m_hovered = false;
    followEngagement(DS::Glass::Motion::settle);
    QWidget::leaveEvent(event);
}

void LiquidPillSlider::focusInEvent(QFocusEvent* event)
{
    update();
    QWidget::focusInEvent(event);
}

void LiquidPillSlider::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

void LiquidPillSlider::resizeEvent(QResizeEvent* event)
{
    updateBubble();
    QWidget::resizeEvent(event);
}

double LiquidPillSlider::labelWidth() const
{
    return QFontMetricsF(DS::Typography::controlLabel()).horizontalAdvance(m_label);
}

QRectF LiquidPillSlider::tickRow() const
{
    return model().tickRow(labelWidth());
}

QRectF LiquidPillSlider::shownHandleRect() const
{
    return model().handleRect(m_handlePosition->value(), { m_handleWidth->value(), m_handleHeight->value() });
}

double LiquidPillSlider::shownHandleOpacity() const
{
    return m_handleOpacity->value();
}

LiquidPillTicks LiquidPillSlider::shownTicks() const
{
    LiquidPillTicks ticks { .onScale = m_tickScale->value(), .opacity = m_engagement->value() };
    for (size_t i = 0; i < ticks.on.size(); ++i)
        ticks.on[i] = m_ticks[i]->value();
    return ticks;
}

double LiquidPillSlider::shownValueTextOpacity() const
{
    return m_showsDragBubble ? 1 - m_engagement->value() : 1;
}

void LiquidPillSlider::paintEvent(QPaintEvent*)
{
    followFraction();
    const PillSliderModel layout = model();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const double engaged = m_engagement->value();

    // The glass pill.
    LiquidCardBackground { .radius = PillSliderModel::cornerRadius, .hovered = isEngaged(), .active = false }.paint(painter, bounds);

    // The track and its progress fill, the resting and active gradients cross-fading.
    const double fill = m_fill->value();
    if (layout.fillWidth(fill) > 0) {
        painter.save();
        painter.setClipPath(DSShapes::roundedRectangle(layout.trackRect(), layout.trackRadius()));
        const QRectF fillFrame = layout.fillRect(fill);
        const QPainterPath fillShape = DSShapes::roundedRectangle(fillFrame, layout.fillRadius(fill));
        const auto gradient = [&](RGBAColor start, RGBAColor mid, RGBAColor end) {
            return DSShapes::linearGradient(fillFrame, { 0, 0.5 }, { 1, 0.5 }, { { start, 0 }, { mid, 0.5 }, { end, 1 } });
        };
        painter.setOpacity(1 - engaged);
        painter.fillPath(fillShape, gradient(DS::Glass::sliderProgressStart, DS::Glass::sliderProgressMid, DS::Glass::sliderProgressEnd));
        painter.setOpacity(engaged);
        painter.fillPath(fillShape,
            gradient(DS::Glass::sliderActiveProgressStart, DS::Glass::sliderActiveProgressMid, DS::Glass::sliderActiveProgressEnd));
        painter.restore();
    }

    // The label row: label, ticks, and the value at the trailing edge.
    const QFont labelFont = DS::Typography::controlLabel();
    const QFontMetricsF labelMetrics(labelFont);
    const double labelLeft = PillSliderModel::horizontalPadding;
    const double labelRight = std::max(labelLeft, layout.w() - PillSliderModel::horizontalPadding);
    painter.setFont(labelFont);
    painter.setPen(DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(DS::Colors::System::label)));
    painter.drawText(QRectF(labelLeft, 0, labelRight - labelLeft, layout.h()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_label);
    shownTicks().paint(painter, layout, layout.tickRow(labelMetrics.horizontalAdvance(m_label)));
    if (m_showsValue && shownValueTextOpacity() > 0) {
        const QFont valueFont = DS::Typography::controlValue();
        const QFontMetricsF valueMetrics(valueFont);
        const QString text = formattedValue();
        const double textWidth = DSTabularDigits::width(text, valueMetrics);
        painter.save();
        painter.setOpacity(shownValueTextOpacity());
        painter.setFont(valueFont);
        painter.setPen(DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(DS::Colors::System::secondaryLabel)));
        const QPointF baseline(layout.w() - PillSliderModel::horizontalPadding - textWidth,
            layout.h() / 2 - valueMetrics.height() / 2 + valueMetrics.ascent());
        DSTabularDigits::draw(painter, baseline, text, valueMetrics);
        painter.restore();
    }

    // The handle.
    LiquidPillHandle { .frame = shownHandleRect(), .opacity = m_handleOpacity->value(), .ring = m_ring->value() }.paint(painter);

    // The focus ring.
    if (isFocusRingShown())
        DSShapes::strokeInside(painter, bounds, PillSliderModel::cornerRadius, DS::Colors::withOpacity(DS::Glass::Surface::activeBorder, 0.55), 1.5);
}

}
