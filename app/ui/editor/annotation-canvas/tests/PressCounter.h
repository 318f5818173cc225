#pragma once

#include <QMouseEvent>
#include <QWidget>

namespace kestrovane::test {

// A widget beneath a canvas, standing for what lies under it, that counts the presses reaching it.
class PressCounter final : public QWidget {
public:
    using QWidget::QWidget;
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

}
