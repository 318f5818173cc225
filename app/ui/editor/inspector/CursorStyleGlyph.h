#pragma once

#include "app/model/look/CursorStyle.h"

#include <QRectF>

#include <functional>

class QPainter;

namespace kestrovane {

// The picture of a cursor style inside its tile, drawn into the tile's glyph square: the no-entry
// symbol for none, the pointer, cross and circle cursor pictures fitted by aspect into 26 points,
// the scope symbol for the crosshair and a 12-point dot for the dot, all centred.
struct CursorStyleGlyph {
    static constexpr double frameSide = 26;

    static std::function<void(QPainter&, const QRectF&)> painter(CursorStyle);
};

}
