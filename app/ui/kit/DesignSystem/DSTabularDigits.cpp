#include "app/ui/kit/DesignSystem/DSTabularDigits.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace kestrovane::DSTabularDigits {

namespace {

qreal digitAdvance(const QFontMetricsF& metrics)
{
    qreal widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    return widest;
}

}

qreal width(const QString& text, const QFontMetricsF& metrics)
{
    const qreal digit = digitAdvance(metrics);
    qreal total = 0;
    for (const QChar character : text)
        total += character.isDigit() ? digit : metrics.horizontalAdvance(character);
    return total;
}

void draw(QPainter& painter, QPointF baseline, const QString& text, const QFontMetricsF& metrics)
{
    const qreal digit = digitAdvance(metrics);
    for (const QChar character : text) {
        if (character.isDigit()) {
            const qreal own = metrics.horizontalAdvance(character);
            painter.drawText(baseline + QPointF((digit - own) / 2, 0), QString(character));
            baseline.rx() += digit;
        } else {
            painter.drawText(baseline, QString(character));
            baseline.rx() += metrics.horizontalAdvance(character);
        }
    }
}

}
