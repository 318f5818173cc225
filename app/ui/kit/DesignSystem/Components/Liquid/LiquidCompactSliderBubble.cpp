#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCompactSliderBubble.h"

#include "app/ui/kit/DesignSystem/Components/DSPresentationEffect.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSTabularDigits.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace kestrovane {

namespace {

constexpr qreal horizontalPadding = 10;
constexpr qreal verticalPadding = 6;
const QPointF bottomAnchor { 0.5, 1 };

}

LiquidCompactSliderBubble::LiquidCompactSliderBubble(QWidget& window, const MotionPreferences& motion)
    : QWidget(&window)
    , m_motion(motion)
    , m_effect(new DSPresentationEffect(*this))
    , m_presence(new DSMovementAnimator(0, [this](double presence) { applyPresence(presence); }, this))
{
    setObjectName("sliderValueBubble");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    applyPresence(0);
    hide();
}

std::vector<DSShadow> LiquidCompactSliderBubble::shadows()
{
    return { { DS::Glass::bubbleShadow, 12, { 0, 4 } } };
}

QMarginsF LiquidCompactSliderBubble::margins() const
{
    const std::vector<DSShadow> cast = shadows();
    return DSCompositedLayers::reach(cast, devicePixelRatioF());
}

QSizeF LiquidCompactSliderBubble::plateSize(const QString& label)
{
    const QFontMetricsF metrics(DS::Typography::controlValueEmphasized());
    const qreal width = std::ceil(DSTabularDigits::width(label, metrics)) + 2 * horizontalPadding;
    return { std::max(width, minimumWidth), std::ceil(metrics.height()) + 2 * verticalPadding };
}

QRectF LiquidCompactSliderBubble::plateRect() const
{
    return QRectF(rect()).marginsRemoved(margins());
}

void LiquidCompactSliderBubble::setLabel(const QString& label)
{
    if (label == m_label)
        return;
    m_label = label;
    centreOn(m_centre);
    update();
}

void LiquidCompactSliderBubble::centreOn(QPointF centre)
{
    m_centre = centre;
    const QSizeF plate = plateSize(m_label);
    const QRectF plateFrame(centre - QPointF(plate.width() / 2, plate.height() / 2), plate);
    setGeometry(plateFrame.marginsAdded(margins()).toAlignedRect());
}

void LiquidCompactSliderBubble::present(bool shown, const std::optional<DSAnimation>& animation)
{
    m_presented = shown;
    if (shown) {
        raise();
        show();
    }
    m_presence->animateTo(shown ? 1 : 0, animation);
}

void LiquidCompactSliderBubble::applyPresence(double presence)
{
    const DSMovementTransition transition = dsMovementTransition(0.95, bottomAnchor, m_motion.reduceMotion());
    const QMarginsF margin = margins();
    // The bottom of the plate, not of the shadow's margin, is what it grows from.
    const double anchorY = height() > 0 ? (height() - margin.bottom()) / height() : 1;
    m_effect->setPresentation({ .opacity = transition.fades ? std::clamp(presence, 0.0, 1.0) : 1,
        .scale = transition.scale + (1 - transition.scale) * presence,
        .anchor = { transition.anchor.x(), anchorY } });
    if (presence <= 0 && !m_presented)
        hide();
}

void LiquidCompactSliderBubble::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plate = plateRect();
    const std::vector<DSShadow> cast = shadows();
    DSCompositedLayers::shared().paint(painter, plate, "sliderBubble", [](QPainter& layers, const QRectF& frame) {
        layers.fillPath(DSShapes::roundedRectangle(frame, radius), DS::Colors::toQColor(DS::Glass::bubbleFill));
        DSShapes::strokeInside(layers, frame, radius, DS::Glass::bubbleStroke, 1);
    }, cast);
    const QFont font = DS::Typography::controlValueEmphasized();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(DS::Colors::toQColor(DS::Colors::white(0.96)));
    const qreal textWidth = DSTabularDigits::width(m_label, metrics);
    const QPointF baseline(plate.center().x() - textWidth / 2, plate.center().y() - metrics.height() / 2 + metrics.ascent());
    DSTabularDigits::draw(painter, baseline, m_label, metrics);
}

}
