#include "app/ui/kit/DesignSystem/Components/DSSpinner.h"

#include <QPainter>
#include <QTimerEvent>

namespace kestrovane {

namespace {

constexpr int tickCount = 8;
constexpr int stepInterval = 1000 / tickCount;

}

DSSpinner::DSSpinner(int diameter, QColor color, QWidget* parent)
    : QWidget(parent)
    , m_diameter(diameter)
    , m_color(color)
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize DSSpinner::sizeHint() const
{
    return { m_diameter, m_diameter };
}

void DSSpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = m_diameter / 2.0;
    const qreal width = std::max(1.5, m_diameter / 8.0);
    painter.translate(rect().center() + QPointF(0.5, 0.5));
    for (int tick = 0; tick < tickCount; ++tick) {
        // The head is the brightest; the ticks behind it fade out.
        const int behind = (m_step - tick + tickCount) % tickCount;
        QColor color = m_color;
        color.setAlphaF(static_cast<float>(m_color.alphaF() * (1.0 - behind * 0.1)));
        QPen pen(color, width);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius + width / 2));
        painter.rotate(360.0 / tickCount);
    }
}

void DSSpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_timer.start(stepInterval, this);
}

void DSSpinner::hideEvent(QHideEvent* event)
{
    m_timer.stop();
    QWidget::hideEvent(event);
}

void DSSpinner::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    m_step = (m_step + 1) % tickCount;
    update();
}

}
