#pragma once

#include "app/ui/kit/DesignSystem/Components/DSButtonLook.h"

#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QSizeF>

namespace kestrovane {

// The primary action of a sheet or panel: the label semibold in the primary-button label colour
// (unless the label has its own), padded 9 above and below and 12 at the sides, on the thin material,
// the neutral fill, the primary-button fill and a diagonal sheen, with a separator border and a
// deeper shadow; 0.985 while pressed. In use: minimum height 36 and corner radius 12 (6 when compact).
struct DSProminentButtonStyle {
    qreal minHeight = 36;
    qreal cornerRadius = 12;

    static constexpr double pressedScale = 0.985;
    static constexpr QMarginsF padding { 12, 9, 12, 9 };
    static constexpr QFont::Weight labelWeight = QFont::DemiBold;
    static QColor labelColor();

    DSButtonLook look(bool pressed) const;
    QMarginsF labelPadding() const { return padding; }
    QSizeF bodySize(QSizeF labelSize) const;

    bool operator==(const DSProminentButtonStyle&) const = default;
};

}
