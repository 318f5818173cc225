#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

namespace kestrovane {

// One line of plain text whose digits all take the same advance, so a number that changes does not
// shift what stands beside it. The text is its accessible name too.
class DSTabularDigitsLabel final : public QWidget {
public:
    DSTabularDigitsLabel(const QString& text, const QFont&, const QColor&, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    void setText(const QString&);
    QColor color() const { return m_color; }
    void setColor(const QColor&);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
    QColor m_color;
};

}
