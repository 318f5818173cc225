#pragma once

#include <QWidget>

namespace kestrovane {

// The thin upright rule between groups of a drawing bar: 1 × 22 pt in the dark separator colour at
// 45 %, with 4 pt of room on either side.
class DrawBarSeparator final : public QWidget {
public:
    static constexpr int lineHeight = 22;
    static constexpr int sideRoom = 4;
    static constexpr double opacity = 0.45;

    explicit DrawBarSeparator(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

}
