#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidMenuSurface.h"

#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace kestrovane {

LiquidMenuSurface::LiquidMenuSurface(qreal width, std::vector<QWidget*> rows, QWidget* parent)
    : QWidget(parent)
    , m_width(std::isfinite(width) && width > 0 ? width : 0)
    , m_column(new QWidget(this))
{
    setAttribute(Qt::WA_NoSystemBackground);
    auto* layout = new QVBoxLayout(m_column);
    layout->setContentsMargins(0, verticalPadding, 0, verticalPadding);
    layout->setSpacing(0);
    for (QWidget* row : rows)
        DS::addCentred(*layout, row);
    const QMarginsF margin = margins();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(margin.toMargins());
    outer->setSpacing(0);
    outer->addWidget(m_column);
    m_column->setFixedWidth(int(std::round(m_width)));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

std::vector<DSShadow> LiquidMenuSurface::shadows()
{
    return { { DS::Glass::menuShadow, 24, { 0, 12 } } };
}

QMarginsF LiquidMenuSurface::margins() const
{
    const std::vector<DSShadow> cast = shadows();
    return DSCompositedLayers::reach(cast, devicePixelRatioF()).toMargins();
}

QRectF LiquidMenuSurface::surfaceRect() const
{
    return QRectF(m_column->geometry());
}

void LiquidMenuSurface::paintBackground(QPainter& painter, const QRectF& bounds)
{
    const auto shape = DSShapes::roundedRectangle(bounds, radius);
    painter.fillPath(shape, DS::Colors::toQColor(DS::Glass::menuBackground));
    painter.fillPath(shape, DSShapes::linearGradient(bounds, { 0.5, 0 }, { 0.5, 1 }, { { DS::Glass::menuSheenStrong, 0 }, { DS::Glass::menuSheenFade, 0.5 } }));
    const QRectF rim = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
    DSShapes::strokeAlong(painter, rim, radius - 0.5,
        DSShapes::linearGradient(rim, { 0.5, 0 }, { 0.5, 1 },
            { { DS::Glass::menuEdgeTop, 0 }, { DS::Glass::menuEdgeMid, 0.5 }, { DS::Glass::menuEdgeBottom, 1 } }),
        1);
    DSShapes::strokeInside(painter, bounds, radius, DS::Glass::menuOuterHairline, 1);
}

void LiquidMenuSurface::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The rows are cut at the rounded edge; the plate beneath is drawn smooth.
    const QRectF local(QPointF(0, 0), m_column->size());
    m_column->setMask(QRegion(DSShapes::roundedRectangle(local, radius).toFillPolygon().toPolygon()));
}

void LiquidMenuSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const std::vector<DSShadow> cast = shadows();
    DSCompositedLayers::shared().paint(painter, surfaceRect(), "menuSurface", [](QPainter& layers, const QRectF& frame) { paintBackground(layers, frame); },
        cast);
}

LiquidMenuDivider::LiquidMenuDivider(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_NoSystemBackground);
}

QRectF LiquidMenuDivider::lineRect() const
{
    return QRectF(rect()).adjusted(inset, 0, -inset, 0);
}

void LiquidMenuDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF line = lineRect();
    if (line.width() > 0)
        painter.fillRect(line, DS::Colors::toQColor(DS::Glass::menuDivider));
}

}
