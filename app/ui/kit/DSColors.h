#pragma once

#include <QColor>

namespace kestrovane::DS::Colors {

// The desktop colours the kit's views use, named by role.
enum class System {
    windowBackground,
    controlBackground,
    label,
    secondaryLabel,
    tertiaryLabel,
    separator,
    controlAccent,
    green,
    orange,
    red,
    white,
};

// The colour's concrete value as it is drawn under the forced dark appearance.
QColor resolveForDarkAppearance(System);

// The application's accent, resolved for the dark appearance.
QColor accent();

// The linear mix of the two colours' sRGB components, alpha included: a at 0, b at 1. Both are given
// already resolved.
QColor mix(const QColor& a, const QColor& b, double t);
QColor mix(System a, const QColor& b, double t);

// The colour with its opacity multiplied by the given one.
QColor withOpacity(QColor, double opacity);
// The resolved system colour at that opacity.
QColor resolved(System, double opacity = 1);

}
