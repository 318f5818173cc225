#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCompactSlider.h"

#include "app/ui/kit/DesignSystem/Components/DSFocusRingVisibility.h"
#include "app/ui/kit/DesignSystem/Components/DSSliderAccessible.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCompactSliderBubble.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCompactSliderProgressShape.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSHaptics.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace kestrovane {

LiquidCompactSlider::LiquidCompactSlider(LiquidBinding<double> value, double lower, double upper, std::optional<double> step, bool showsThumbAtLowerBound,
    ValueLabel valueLabel, std::function<void(bool)> onEditingChanged, LiquidControlServices services, QWidget* parent)
    : QWidget(parent)
    , m_value(std::move(value))
    , m_lower(lower)
    , m_upper(upper)
    , m_step(step)
    , m_showsThumbAtLowerBound(showsThumbAtLowerBound)
    , m_valueLabel(std::move(valueLabel))
    , m_onEditingChanged(std::move(onEditingChanged))
    , m_services(services)
    , m_keyboardBurst(m_services.executorOrShared(), [this](bool editing) { editingChanged(editing); })
    , m_engagement(new DSMovementAnimator(0, [this](double) { update(); }, this))
    , m_thumb(new DSMovementAnimator(0, [this](double) { update(); }, this))
{
    DSAccessible::installFactory();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_NoSystemBackground);
    m_focusVisibility = DSFocusRingVisibility::shared().changed().connect([this](bool) { update(); });
    followThumb();
}

LiquidCompactSlider::~LiquidCompactSlider()
{
    endEditsOnRemoval();
    delete m_bubble;
}

CompactSliderModel LiquidCompactSlider::model() const
{
    return { .lower = m_lower, .upper = m_upper, .step = m_step, .width = qreal(width()), .height = qreal(height()),
        .showsThumbAtLowerBound = m_showsThumbAtLowerBound };
}

double LiquidCompactSlider::value() const
{
    return m_value.get();
}

void LiquidCompactSlider::refreshValue()
{
    followThumb();
    updateBubble();
    update();
}

bool LiquidCompactSlider::isFocusRingShown() const
{
    return hasFocus() && DSFocusRingVisibility::shared().isKeyboardFocusVisible();
}

double LiquidCompactSlider::shownThumbCentre() const
{
    return model().thumbCentre(m_thumb->value());
}

LiquidCompactSliderBubble* LiquidCompactSlider::bubble() const
{
    return m_bubble;
}

std::string LiquidCompactSlider::accessibilityValueText() const
{
    return model().accessibilityValueText(value(), m_accessibilityValueText ? m_accessibilityValueText : m_valueLabel);
}

void LiquidCompactSlider::setAccessibilityValueText(ValueLabel text)
{
    m_accessibilityValueText = std::move(text);
}

QAccessibleInterface* LiquidCompactSlider::createAccessibleInterface()
{
    return new DSSliderAccessible(*this,
        { .valueText = [this] { return QString::fromStdString(accessibilityValueText()); },
            .value = [this] { return value(); },
            .minimum = [this] { return model().lower; },
            .maximum = [this] { return model().hasSpan() ? model().upper : model().lower; },
            .step = [this] {
                const CompactSliderModel layout = model();
                return layout.snaps() ? *layout.step : layout.span() / 20;
            },
            .increase = [this] { m_accessibilityIncrease ? m_accessibilityIncrease() : adjustValue(Direction::increment); },
            .decrease = [this] { m_accessibilityDecrease ? m_accessibilityDecrease() : adjustValue(Direction::decrement); } });
}

void LiquidCompactSlider::setAccessibilityAdjustment(std::function<void()> increase, std::function<void()> decrease)
{
    m_accessibilityIncrease = std::move(increase);
    m_accessibilityDecrease = std::move(decrease);
}

void LiquidCompactSlider::followThumb()
{
    const double f = model().fraction(value());
    if (f == m_thumbTarget)
        return;
    const bool first = m_thumbTarget < 0;
    m_thumbTarget = f;
    // The thumb follows a drag directly and glides after any other change.
    const bool glides = !first && !m_dragging;
    m_thumb->animateTo(f, glides ? dsMovementAnimation(DS::Glass::Motion::drag, m_services.motionOrShared().reduceMotion()) : std::nullopt);
}

void LiquidCompactSlider::followEngagement()
{
    m_engagement->animateTo(m_hovered || m_dragging ? 1 : 0, DS::Glass::Motion::hover);
}

void LiquidCompactSlider::editingChanged(bool editing)
{
    if (m_onEditingChanged)
        m_onEditingChanged(editing);
}

bool LiquidCompactSlider::inHitShape(QPointF point) const
{
    return DSShapes::roundedRectangle(rect(), model().cornerRadius()).contains(point);
}

void LiquidCompactSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !inHitShape(event->position())) {
        event->ignore();
        return;
    }
    m_pointerDown = true;
    m_fineDrag = false;
    m_dragAnchor.reset();
    dragChanged(event->position().x(), event->modifiers().testFlag(Qt::ShiftModifier));
}

void LiquidCompactSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pointerDown) {
        event->ignore();
        return;
    }
    dragChanged(event->position().x(), event->modifiers().testFlag(Qt::ShiftModifier));
}

void LiquidCompactSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pointerDown) {
        event->ignore();
        return;
    }
    m_pointerDown = false;
    dragEnded();
}

void LiquidCompactSlider::dragChanged(double x, bool fine)
{
    const CompactSliderModel layout = model();
    if (layout.usableWidth() <= 0)
        return;
    if (fine != m_fineDrag || (fine && !m_dragAnchor)) {
        m_fineDrag = fine;
        m_dragAnchor = std::pair { x, layout.fillWidth(layout.fraction(value())) };
    }
    // From the anchor the pointer moves the value's place, slower while fine; without one it is the place.
    const double place = m_dragAnchor ? m_dragAnchor->second + (x - m_dragAnchor->first) * (m_fineDrag ? fineDragPace : 1.0) : x;
    if (!m_dragging) {
        m_dragging = true;
        const bool reduceMotion = m_services.motionOrShared().reduceMotion();
        if (m_valueLabel) {
            if (!m_bubble)
                m_bubble = new LiquidCompactSliderBubble(*window(), m_services.motionOrShared());
            updateBubble();
            m_bubble->present(true, reduceMotion ? DS::Motion::quickFade : DS::Motion::floatingReveal);
        }
        followEngagement();
        editingChanged(true);
    }
    const std::optional<double> written = layout.pointerValue(place);
    if (written && *written != value()) {
        if (layout.snaps())
            m_services.hapticsOrShared().perform(DSHaptics::Pattern::alignment);
        m_value.set(*written);
    }
    refreshValue();
}

void LiquidCompactSlider::dragEnded()
{
    // A drag that never began (no width to drag along) has nothing to end.
    if (!m_dragging)
        return;
    m_dragging = false;
    const bool reduceMotion = m_services.motionOrShared().reduceMotion();
    if (m_bubble)
        m_bubble->present(false, reduceMotion ? DS::Motion::quickFade : DS::Glass::Motion::release);
    followEngagement();
    update();
    editingChanged(false);
}

void LiquidCompactSlider::keyPressEvent(QKeyEvent* event)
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

void LiquidCompactSlider::adjustValue(Direction direction)
{
    const std::optional<double> changed = model().adjustValue(direction, value());
    if (!changed)
        return;
    m_keyboardBurst.beginIfNeeded();
    m_value.set(*changed);
    m_keyboardBurst.scheduleEnd();
    refreshValue();
}

void LiquidCompactSlider::endEditsOnRemoval()
{
    m_pointerDown = false;
    if (m_dragging) {
        m_dragging = false;
        if (m_bubble)
            m_bubble->present(false, std::nullopt);
        editingChanged(false);
    }
    m_keyboardBurst.finish();
}

void LiquidCompactSlider::hideEvent(QHideEvent* event)
{
    // A window minimised hides its widgets too; only a slider taken away ends its edits.
    if (!event->spontaneous())
        endEditsOnRemoval();
    QWidget::hideEvent(event);
}

void LiquidCompactSlider::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    followEngagement();
    QWidget::enterEvent(event);
}

void LiquidCompactSlider::leaveEvent(QEvent* event)
{
    m_hovered = false;
    followEngagement();
    QWidget::leaveEvent(event);
}

void LiquidCompactSlider::focusInEvent(QFocusEvent* event)
{
    update();
    QWidget::focusInEvent(event);
}

void LiquidCompactSlider::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

void LiquidCompactSlider::resizeEvent(QResizeEvent* event)
{
    // A new width moves the thumb's place at once; only value changes glide.
    m_thumbTarget = -1;
    followThumb();
    updateBubble();
    QWidget::resizeEvent(event);
}

void LiquidCompactSlider::updateBubble()
{
    if (!m_bubble || !m_valueLabel)
        return;
    m_bubble->setLabel(QString::fromStdString(m_valueLabel(value())));
    const CompactSliderModel layout = model();
    const QPointF anchor = layout.bubbleAnchor(layout.fraction(value()));
    m_bubble->centreOn(mapTo(window(), anchor.toPoint()) + (anchor - anchor.toPoint()));
}

void LiquidCompactSlider::paintEvent(QPaintEvent*)
{
    followThumb();
    const CompactSliderModel layout = model();
    const double f = layout.fraction(value());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const qreal radius = layout.cornerRadius();
    painter.fillPath(DSShapes::roundedRectangle(bounds, radius), DS::Colors::toQColor(DS::Glass::wellFill));
    if (layout.showsFill(f)) {
        const QRectF frame = layout.fillFrame(f);
        const LiquidCompactSliderProgressShape shape { std::min(frame.width() / 2, frame.height() / 2) };
        const RGBAColor fill = DS::Colors::mix(DS::Glass::cardFillHover, DS::Glass::Surface::activeFill, m_engagement->value());
        painter.fillPath(shape.path(frame), DS::Colors::toQColor(fill));
    }
    const std::optional<QRectF> thumb = layout.thumbRect(m_thumb->value());
    if (thumb && layout.showsThumb(f, m_dragging)) {
        const std::array shadows { DSShadow { DS::Glass::sliderHandleShadow, 1, { 0, 1 } } };
        DSCompositedLayers::shared().paint(painter, *thumb, "sliderThumb", [](QPainter& layers, const QRectF& frame) {
            layers.fillPath(DSShapes::capsule(frame), DS::Colors::toQColor(DS::Glass::sliderHandleFill));
        }, shadows);
    }
    if (isFocusRingShown())
        DSShapes::strokeInside(painter, bounds, radius, DS::Colors::withOpacity(DS::Glass::Surface::activeBorder, 0.55), 1.5);
    else
        DSShapes::strokeInside(painter, bounds, radius, DS::Glass::cardStroke, 1);
}

}
