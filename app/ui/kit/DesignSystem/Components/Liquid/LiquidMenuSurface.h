#pragma once

#include "app/ui/kit/DesignSystem/Components/DSCompositedLayers.h"

#include <QWidget>

#include <vector>

namespace kestrovane {

// The glass card of the application's own menus: a column of rows exactly `width` wide with 6 points
// above and below, clipped to a rounded rectangle of radius 14, on a dark plate with a sheen, a lit
// inner rim and an outer hairline, flattened and casting one deep shadow into the widget's margin
// (which the rows' clip does not cut). The rows are clipped by a mask; the plate is antialiased.
class LiquidMenuSurface final : public QWidget {
public:
    static constexpr qreal radius = 14;
    static constexpr int verticalPadding = 6;

    // The surface owns the rows. A width that is negative or not a number counts as 0.
    LiquidMenuSurface(qreal width, std::vector<QWidget*> rows, QWidget* parent = nullptr);

    qreal surfaceWidth() const { return m_width; }
    // Where the surface lies inside the widget: all of it but the shadow's margin.
    QRectF surfaceRect() const;
    // The rows' column, clipped to the surface's shape.
    QWidget* column() const { return m_column; }

    static std::vector<DSShadow> shadows();
    static void paintBackground(QPainter&, const QRectF& bounds);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QMarginsF margins() const;

    qreal m_width;
    QWidget* m_column;
};

// The separator between groups of rows in a menu surface: 1 point high, 8 points in from either side.
class LiquidMenuDivider final : public QWidget {
public:
    static constexpr qreal inset = 8;

    explicit LiquidMenuDivider(QWidget* parent = nullptr);

    QRectF lineRect() const;

protected:
    void paintEvent(QPaintEvent*) override;
};

}
