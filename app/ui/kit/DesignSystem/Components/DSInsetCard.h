#pragma once

#include <QColor>
#include <QMargins>
#include <QWidget>

#include <optional>

namespace kestrovane {

// A rounded panel (continuous corners) filled in its colour, the content inside the padding, and a
// one-point border inside the outline on top. Without colours of its own it takes the faint wash at
// 0.28 and the separator at 0.18.
class DSInsetCard : public QWidget {
public:
    DSInsetCard(qreal cornerRadius, std::optional<QColor> fill, std::optional<QColor> stroke, QMargins padding, QWidget* content,
        QWidget* parent = nullptr);

    static QColor defaultFill();
    static QColor defaultStroke();

    qreal cornerRadius() const { return m_cornerRadius; }
    QColor fill() const { return m_fill; }
    QColor stroke() const { return m_stroke; }
    QWidget* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    class Border;

    qreal m_cornerRadius;
    QColor m_fill;
    QColor m_stroke;
    QWidget* m_content;
};

}
