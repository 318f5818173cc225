#include "app/ui/editor/timeline/TimelineZoomValueBubble.h"

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSShadowCache.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kestrovane {

namespace {

constexpr double horizontalPadding = 8;
constexpr double verticalPadding = 2;
constexpr int shadowRadius = 2;

}

TimelineZoomValueBubble::TimelineZoomValueBubble(const MotionPreferences& motion, QWidget* parent)
    : QWidget(parent)
    , m_motion(motion)
    , m_presence(new DSMovementAnimator(
          0,
          [this](double presence) {
              if (presence <= 0 && !m_presented)
                  hide();
              update();
          },
          this))
{
    setObjectName("timelineZoom_valueBubble");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setFont(DS::Typography::value());
    hide();
}

void TimelineZoomValueBubble::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    const QFontMetricsF metrics(font());
    const QSizeF capsule(std::ceil(metrics.horizontalAdvance(m_text)) + 2 * horizontalPadding, std::ceil(metrics.height()) + 2 * verticalPadding);
    resize(static_cast<int>(capsule.width() + 2 * margin), static_cast<int>(capsule.height() + 2 * margin));
    update();
}

void TimelineZoomValueBubble::present(bool shown)
{
    if (shown == m_presented)
        return;
    m_presented = shown;
    if (shown)
        show();
    const bool reduce = m_motion.reduceMotion();
    m_presence->animateTo(shown ? 1 : 0, dsMovementAnimation(shown ? DS::Glass::Motion::birth : DS::Glass::Motion::dissolve, reduce));
    if (!shown && !m_presence->isRunning())
        hide();
}

void TimelineZoomValueBubble::paintEvent(QPaintEvent*)
{
    const double presence = m_presence->value();
    if (presence <= 0)
        return;
    const DSMovementTransition transition = dsMovementTransition(0.96, { 0.5, 0.5 }, m_motion.reduceMotion());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
    DSPresentation { presence, transition.scale + (1 - transition.scale) * presence, transition.anchor, {} }.apply(painter, QRectF(rect()));
    const double radius = capsule.height() / 2;
    DSShadowCache::shared().draw(painter, capsule, static_cast<int>(std::lround(radius)), shadowRadius, { 0, 0, 0, 0.4 }, QPointF(0, 1));
    QPainterPath shape;
    shape.addRoundedRect(capsule, radius, radius);
    painter.fillPath(shape, DS::Colors::toQColor(DS::Glass::menuBackground));
    painter.setPen(QPen(DS::Colors::toQColor(DS::Glass::bubbleStroke), 1));
    painter.drawPath(shape);
    painter.setPen(DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(DS::Colors::System::label)));
    painter.drawText(capsule, Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

}
