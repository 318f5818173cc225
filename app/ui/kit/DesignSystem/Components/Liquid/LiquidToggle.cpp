#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidToggle.h"

#include "app/ui/kit/DesignSystem/Components/DSCompositedLayers.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidPressableStyle.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSHaptics.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"

#include <QPainter>

#include <array>

namespace kestrovane {

LiquidToggle::LiquidToggle(LiquidBinding<bool> on, LiquidControlServices services, QWidget* parent)
    : QAbstractButton(parent)
    , m_on(std::move(on))
    , m_services(services)
    , m_track(new DSMovementAnimator(0, [this](double) { update(); }, this))
    , m_thumb(new DSMovementAnimator(offOffset, [this](double) { update(); }, this))
{
    setFixedSize(switchSize);
    setAttribute(Qt::WA_NoSystemBackground);
    new LiquidPressable(*this, LiquidPressableStyle { .scale = 0.96 }, m_services.motionOrShared());
    connect(this, &QAbstractButton::clicked, this, [this] { toggle(); });
    follow();
}

bool LiquidToggle::isOn() const
{
    return m_on.get();
}

void LiquidToggle::toggle()
{
    m_services.hapticsOrShared().perform(DSHaptics::Pattern::levelChange);
    m_on.set(!m_on.get());
    refreshValue();
}

void LiquidToggle::refreshValue()
{
    follow();
    update();
}

qreal LiquidToggle::shownThumbOffset() const
{
    return m_thumb->value();
}

void LiquidToggle::follow()
{
    const bool on = isOn();
    if (m_shown == on)
        return;
    const bool first = !m_shown;
    m_shown = on;
    // The track's colour settles under reduced motion too; the thumb's travel does not.
    m_track->animateTo(on ? 1 : 0, first ? std::nullopt : std::optional(DS::Glass::Motion::settle));
    m_thumb->animateTo(on ? onOffset : offOffset,
        first ? std::nullopt : dsMovementAnimation(DS::Glass::Motion::toggle, m_services.motionOrShared().reduceMotion()));
}

void LiquidToggle::paintEvent(QPaintEvent*)
{
    follow();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(QPointF(0, 0), QSizeF(switchSize));
    painter.fillPath(DSShapes::capsule(track), DS::Colors::toQColor(DS::Colors::mix(DS::Glass::toggleOffFill, DS::Colors::accent(), m_track->value())));
    {
        // The rim darkens what lies beneath it (Qt's nearest mode to plus-darker).
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        painter.setOpacity(0.3);
        DSShapes::strokeInside(painter, track, track.height() / 2, DS::Glass::toggleTrackStroke, 1);
        painter.restore();
    }
    const QRectF thumb(m_thumb->value(), (track.height() - thumbSide) / 2, thumbSide, thumbSide);
    const std::array shadows { DSShadow { DS::Glass::controlInsetShadow, 1, { 0, 1 } } };
    DSCompositedLayers::shared().paint(painter, thumb, "toggleThumb", [](QPainter& layers, const QRectF& frame) {
        layers.fillPath(DSShapes::capsule(frame),
            DSShapes::linearGradient(frame, { 0.5, 0 }, { 0.5, 1 }, { { DS::Glass::controlThumbTop, 0 }, { DS::Glass::controlThumbBottom, 1 } }));
    }, shadows);
}

}
