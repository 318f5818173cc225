#pragma once

#include <QLinearGradient>
#include <QRectF>

class QPainter;

// What the layered glass surfaces share.
namespace kestrovane::LiquidLayers {

// A corner radius that is negative or not a number counts as 0.
qreal radius(double cornerRadius);
// The rounded rectangle of radius − 0.5 inset by 0.5, stroked centred on that outline.
void innerHairline(QPainter&, const QRectF& bounds, qreal cornerRadius, qreal lineWidth, const QBrush&);
// Top to bottom: the surface's top highlight, clear at the middle, its bottom shadow.
QLinearGradient surfaceSheen(const QRectF& bounds);

}
