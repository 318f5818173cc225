#include "app/ui/editor/timeline/TimelineScrubBubble.h"

#include "app/model/coding/TimeFormatting.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSShadowCache.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSTabularDigits.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace kestrovane {

namespace {

constexpr double horizontalPadding = 8;
constexpr double verticalPadding = 3;
constexpr int shadowRadius = 6;
constexpr QPointF shadowOffset { 0, 2 };
constexpr RGBAColor shadowColor = DS::Colors::black(0.4);

QFont bubbleFont() { return DS::Typography::value(); }

double shadowMargin() { return DSShadowCache::margin(shadowRadius) + std::abs(shadowOffset.y()); }

}

TimelineScrubBubble::TimelineScrubBubble(QWidget* parent, Digits digits)
    : QWidget(parent)
    , m_digits(digits)
{
    setObjectName("timeline_scrubBubble");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

void TimelineScrubBubble::setTime(double seconds)
{
    const QString text = QString::fromStdString(TimeFormatting::preciseTime(seconds));
    if (text == m_text)
        return;
    m_text = text;
    update();
}

QSizeF TimelineScrubBubble::capsuleSize() const
{
    const QFontMetricsF metrics(bubbleFont());
    const double textWidth = m_digits == Digits::tabular ? DSTabularDigits::width(m_text, metrics) : metrics.horizontalAdvance(m_text);
    return { std::ceil(textWidth) + 2 * horizontalPadding, std::ceil(metrics.height()) + 2 * verticalPadding };
}

void TimelineScrubBubble::centreOn(QPointF centre)
{
    const QSizeF capsule = capsuleSize();
    const double margin = shadowMargin();
    const QRectF frame(centre.x() - capsule.width() / 2 - margin, centre.y() - capsule.height() / 2 - margin,
        capsule.width() + 2 * margin, capsule.height() + 2 * margin);
    setGeometry(frame.toAlignedRect());
    update();
}

void TimelineScrubBubble::placeCapsuleAt(QPointF topLeft)
{
    const QSizeF capsule = capsuleSize();
    const int margin = static_cast<int>(std::ceil(shadowMargin()));
    setGeometry(static_cast<int>(std::lround(topLeft.x())) - margin, static_cast<int>(std::lround(topLeft.y())) - margin,
        static_cast<int>(capsule.width()) + 2 * margin, static_cast<int>(capsule.height()) + 2 * margin);
    update();
}

QRectF TimelineScrubBubble::capsuleFrame() const
{
    const QSizeF capsule = capsuleSize();
    return { (width() - capsule.width()) / 2, (height() - capsule.height()) / 2, capsule.width(), capsule.height() };
}

void TimelineScrubBubble::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = capsuleFrame();
    const int radius = static_cast<int>(capsule.height() / 2);
    DSShadowCache::shared().draw(painter, capsule, radius, shadowRadius, shadowColor, shadowOffset);
    painter.fillPath(DSShapes::capsule(capsule), DS::Colors::toQColor(DS::Glass::menuBackground));
    DSShapes::strokeInside(painter, capsule, capsule.height() / 2, DS::Glass::bubbleStroke, 1);
    painter.setFont(bubbleFont());
    painter.setPen(DS::Colors::resolved(DS::Colors::System::label));
    if (m_digits == Digits::tabular) {
        const QFontMetricsF metrics(bubbleFont());
        DSTabularDigits::draw(painter, { capsule.left() + horizontalPadding, capsule.top() + verticalPadding + metrics.ascent() }, m_text, metrics);
    } else {
        painter.drawText(capsule, Qt::AlignCenter | Qt::TextSingleLine, m_text);
    }
}

}
