#pragma once

#include "app/model/coding/RGBAColor.h"

#include <QColor>
#include <QFont>
#include <QSizeF>

#include <string>

class QPainter;
class QRectF;

namespace kestrovane {

// The face of a playback bar button: the symbol centred in its frame on a rounded plate that shows
// the active fill while the button's mode is on, else the hover fill as far as the hover has come in
// (0 at rest, 1 hovered), else nothing; with increased contrast a 1-point label-coloured border lies
// inside the plate while it is active or hovered. The symbol takes the label colour while active, else
// the resting colour.
struct PlaybackBarIconLabel {
    std::string icon;
    bool isActive = false;
    // How far the hover look has come in, 0 to 1.
    double hover = 0;
    QFont iconFont;
    QSizeF size { 28, 28 };
    QColor restForeground;
    double cornerRadius = 8;
    RGBAColor hoverFill;
    bool increasesContrast = false;

    RGBAColor plateFill() const;
    QColor symbolColor() const;
    // The border's opacity: 0 with standard contrast or at rest.
    double borderOpacity() const;
    void paint(QPainter&, const QRectF& bounds, qreal devicePixelRatio) const;
};

}
