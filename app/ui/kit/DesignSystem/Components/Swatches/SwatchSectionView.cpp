#include "app/ui/kit/DesignSystem/Components/Swatches/SwatchSectionView.h"

#include "app/ui/kit/DesignSystem/Components/Swatches/BackgroundSwatchButton.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

SwatchSectionView::SwatchSectionView(QWidget* parent)
    : QWidget(parent)
    , m_height(new DSMovementAnimator(0, [this](double) { updateGeometry(); }, this))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

qreal SwatchSectionView::tileSide(int width)
{
    return std::max<qreal>(0, (width - (columns - 1) * spacing) / qreal(columns));
}

int SwatchSectionView::naturalHeight(int width) const
{
    const int rows = static_cast<int>((m_tiles.size() + columns - 1) / columns);
    if (rows == 0)
        return 0;
    return static_cast<int>(std::ceil(rows * tileSide(width) + (rows - 1) * spacing));
}

bool SwatchSectionView::isMoving() const
{
    return m_height->isRunning();
}

int SwatchSectionView::heightForWidth(int width) const
{
    return isMoving() ? static_cast<int>(std::round(m_height->value())) : naturalHeight(width);
}

QSize SwatchSectionView::sizeHint() const
{
    const int width = std::max(this->width(), columns * 28 + (columns - 1) * spacing);
    return { width, heightForWidth(width) };
}

void SwatchSectionView::setTiles(std::vector<BackgroundSwatchButton*> tiles, bool animated)
{
    const int before = height();
    m_tiles.assign(tiles.begin(), tiles.end());
    for (auto* tile : tiles) {
        if (tile->parentWidget() != this)
            tile->setParent(this);
    }
    const int after = naturalHeight(width());
    // The movement starts from the height shown now; without one the section takes its height at once.
    m_height->animateTo(before, std::nullopt);
    m_height->animateTo(after, animated && isVisible() ? dsMovementAnimation(DS::Motion::panelTransition) : std::nullopt);
    layoutTiles();
    for (auto* tile : tiles)
        tile->show();
    updateGeometry();
}

void SwatchSectionView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutTiles();
}

void SwatchSectionView::layoutTiles()
{
    const qreal side = tileSide(width());
    // Edges on whole points, so that neighbouring tiles keep their gap exactly.
    const auto edge = [side](std::size_t cell) { return static_cast<int>(std::round(cell * (side + spacing))); };
    const auto extent = [side](std::size_t cell) { return static_cast<int>(std::round(cell * (side + spacing) + side)); };
    for (std::size_t index = 0; index < m_tiles.size(); ++index) {
        if (!m_tiles[index])
            continue;
        const std::size_t row = index / columns;
        const std::size_t column = index % columns;
        m_tiles[index]->setGeometry(QRect(QPoint(edge(column), edge(row)), QPoint(extent(column) - 1, extent(row) - 1)));
    }
}

}
