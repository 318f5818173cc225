#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

namespace kestrovane {

class BackgroundSwatchButton;
class DSMovementAnimator;

// The tiles of one section of the colour background grid in rows of eight equal square columns, 4
// points apart both ways. A change of the number of rows can move the section's height to its new one
// with the panel transition (none under reduced motion); meanwhile the rows below are cut off.
class SwatchSectionView final : public QWidget {
public:
    static constexpr int columns = 8;
    static constexpr int spacing = 4;

    explicit SwatchSectionView(QWidget* parent = nullptr);

    // Lays the tiles out in this order; it takes them as children.
    void setTiles(std::vector<BackgroundSwatchButton*>, bool animated);
    const std::vector<QPointer<BackgroundSwatchButton>>& tiles() const { return m_tiles; }

    // A column's width (and a tile's side) at this width.
    static qreal tileSide(int width);
    // The height the tiles take at this width, without the movement.
    int naturalHeight(int width) const;
    bool isMoving() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return { 0, 0 }; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void layoutTiles();

    std::vector<QPointer<BackgroundSwatchButton>> m_tiles;
    DSMovementAnimator* m_height;
};

}
