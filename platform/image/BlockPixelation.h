#pragma once

#include <QImage>

namespace kestrovane {

// Square blocks of one colour, of side blockSide pixels (fractional sides allowed), on a grid
// anchored at the image's top-left corner. Each block takes the average of its own pixels that lie
// inside the image, so a block cut by the image's edge never brings in colour (or transparency) from
// outside. A pixel belongs to the block that holds its centre. A side below 1 or not a number is
// taken as 1. The result has the input's bounds, in our pixel layout; null when the input is null or
// memory runs out.
QImage blockPixelated(const QImage&, double blockSide);
// The same with the grid anchored at (gridOriginX, gridOriginY) in the image's pixel coordinates
// (top-left origin, y downwards), so that pieces cut from one frame share the frame's grid.
QImage blockPixelated(const QImage&, double blockSide, double gridOriginX, double gridOriginY);

}
