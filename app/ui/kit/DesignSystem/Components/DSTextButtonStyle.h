#pragma once

#include "app/ui/kit/DesignSystem/Components/DSButtonLook.h"

#include <QMarginsF>
#include <QSizeF>

namespace kestrovane {

// The secondary text button: its label padded on the thin material, the neutral fill and a faint top
// sheen, a separator border (stronger while pressed) and a soft shadow; 0.98 while pressed. The label
// keeps the colour and weight it has.
struct DSTextButtonStyle {
    qreal cornerRadius = 12;
    QMarginsF padding { 12, 9, 12, 9 };
    qreal minHeight = 36;

    static constexpr double pressedScale = 0.98;

    // The configurations in use.
    static DSTextButtonStyle regular() { return {}; }
    static DSTextButtonStyle compact() { return { 8, { 10, 4, 10, 4 }, 28 }; }
    static DSTextButtonStyle pill() { return { 999, { 20, 10, 20, 10 }, 36 }; }

    DSButtonLook look(bool pressed) const;
    QMarginsF labelPadding() const { return padding; }
    // As wide as the padded label; at least minHeight high.
    QSizeF bodySize(QSizeF labelSize) const;

    bool operator==(const DSTextButtonStyle&) const = default;
};

}
