#include "app/ui/editor/inspector/InspectorColorSwatchGrid.h"

#include <QGridLayout>

#include <algorithm>

namespace kestrovane {

InspectorColorSwatchGrid::InspectorColorSwatchGrid(int itemCount, std::vector<QWidget*> content, QWidget* parent)
    : QWidget(parent)
    , m_columns(std::max(1, itemCount))
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(spacing);
    grid->setVerticalSpacing(spacing);
    for (int column = 0; column < m_columns; ++column)
        grid->setColumnMinimumWidth(column, columnWidth);
    for (std::size_t index = 0; index < content.size(); ++index)
        grid->addWidget(content[index], int(index) / m_columns, int(index) % m_columns, Qt::AlignCenter);
    setFixedWidth(widthFor(itemCount));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

int InspectorColorSwatchGrid::widthFor(int itemCount)
{
    const int columns = std::max(1, itemCount);
    return columnWidth * columns + spacing * (columns - 1);
}

}
