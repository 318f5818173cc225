#include "app/ui/kit/DesignSystem/Components/DSTabularDigitsLabel.h"

#include "app/ui/kit/DesignSystem/DSTabularDigits.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace kestrovane {

DSTabularDigitsLabel::DSTabularDigitsLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
{
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setText(text);
}

void DSTabularDigitsLabel::setText(const QString& text)
{
    // One line: a line break would be drawn as a box.
    QString line = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (line == m_text)
        return;
    m_text = std::move(line);
    setAccessibleName(m_text);
    updateGeometry();
    update();
}

void DSTabularDigitsLabel::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QSize DSTabularDigitsLabel::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return { static_cast<int>(std::ceil(DSTabularDigits::width(m_text, metrics))), static_cast<int>(std::ceil(metrics.height())) };
}

void DSTabularDigitsLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(m_color);
    const QFontMetricsF metrics(font());
    const qreal top = (height() - metrics.height()) / 2;
    DSTabularDigits::draw(painter, QPointF(0, top + metrics.ascent()), m_text, metrics);
}

}
