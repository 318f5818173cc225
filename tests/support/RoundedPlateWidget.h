#pragma once

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace kestrovane::test {

// A widget that paints a rounded plate over its whole rectangle and nothing else, as a floating bar's
// pill or a screenshot card does on a clear window.
class RoundedPlateWidget : public QWidget {
public:
    RoundedPlateWidget(int radius, QColor colour, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_radius(radius)
        , m_colour(colour)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        painter.fillPath(plate, m_colour);
    }

private:
    int m_radius;
    QColor m_colour;
};

}
