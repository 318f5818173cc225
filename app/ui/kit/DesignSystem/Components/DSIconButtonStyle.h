#pragma once

#include "app/ui/kit/DesignSystem/Components/DSButtonLook.h"
#include "app/ui/kit/DesignSystem/DSTone.h"

#include <QMarginsF>
#include <QSizeF>

namespace kestrovane {

// The square icon-only button: its label centred in a size × size square. At rest it shows only its
// label; pressed, a faint accent-tinted plate and a separator border, at 0.97. Active, it keeps the
// tone's plate and border (label-coloured for the neutral tone) whether pressed or not. In use: corner
// radius 8 and size 28 (32 for the eyedropper).
struct DSIconButtonStyle {
    qreal cornerRadius = 8;
    qreal size = 28;
    bool isActive = false;
    DS::Tone tone = DS::Tone::neutral;

    static constexpr double pressedScale = 0.97;

    DSButtonLook look(bool pressed) const;
    QMarginsF labelPadding() const { return {}; }
    QSizeF bodySize(QSizeF labelSize) const;

    bool operator==(const DSIconButtonStyle&) const = default;
};

}
