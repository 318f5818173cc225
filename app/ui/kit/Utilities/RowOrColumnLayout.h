#pragma once

#include <QLayout>

#include <vector>

namespace kestrovane {

// Places its items side by side, sharing the width equally (none below its minimum width), while the sum of their minimum widths and
// the spacing fits the width it is given; else one above the other at the full width. It decides
// again on every resize.
class RowOrColumnLayout final : public QLayout {
public:
    explicit RowOrColumnLayout(int spacing, QWidget* parent = nullptr);
    ~RowOrColumnLayout() override;

    // Whether the items sit in one row at that width, margins included.
    bool fitsInRow(int width) const;
    // The form chosen at the last placement.
    bool isRow() const { return m_row; }

    void addItem(QLayoutItem*) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    void setGeometry(const QRect&) override;

private:
    int itemsHeight(bool row, int innerWidth) const;
    std::vector<int> rowWidths(int available) const;

    std::vector<QLayoutItem*> m_items;
    int m_gap;
    bool m_row = true;
};

}
