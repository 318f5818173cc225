#pragma once

#include <QColor>
#include <QMargins>
#include <QWidget>

namespace kestrovane {

// Content inside the padding, on a rounded rectangle of the corner radius, filled and bordered by a
// one-pixel stroke.
class DSInsetCard : public QWidget {
public:
    DSInsetCard(qreal cornerRadius, QColor fill, QColor stroke, QMargins padding, QWidget* content, QWidget* parent = nullptr);

    qreal cornerRadius() const { return m_cornerRadius; }
    QColor fill() const { return m_fill; }
    QColor stroke() const { return m_stroke; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal m_cornerRadius;
    QColor m_fill;
    QColor m_stroke;
};

}
