#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QWidget>

namespace kestrovane {

// A small indeterminate progress indicator: a ring of ticks whose brightest tick goes round while the
// spinner is shown. It animates only while visible.
class DSSpinner : public QWidget {
public:
    explicit DSSpinner(int diameter, QColor = QColor(255, 255, 255, 210), QWidget* parent = nullptr);

    QSize sizeHint() const override;
    bool isAnimating() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void timerEvent(QTimerEvent*) override;

private:
    int m_diameter;
    QColor m_color;
    int m_step = 0;
    QBasicTimer m_timer;
};

}
