#pragma once

#include <QWidget>

#include <vector>

namespace kestrovane {

// The swatches of a colour popover in fixed columns: as many columns as the item count (at least one),
// each exactly 30 points wide, 8 points apart, rows 8 points apart; the swatches fill the cells row by
// row, so more of them than the count wrap into further rows. Its width is 30·n + 8·(n − 1).
class InspectorColorSwatchGrid final : public QWidget {
public:
    static constexpr int columnWidth = 30;
    static constexpr int spacing = 8;

    // Owns the swatches.
    InspectorColorSwatchGrid(int itemCount, std::vector<QWidget*> content, QWidget* parent = nullptr);

    int columnCount() const { return m_columns; }
    static int widthFor(int itemCount);

private:
    int m_columns;
};

}
