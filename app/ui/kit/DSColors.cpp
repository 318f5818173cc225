#include "app/ui/kit/DSColors.h"

#include "app/ui/kit/KestrovaneAppearance.h"

#include <algorithm>

namespace kestrovane::DS::Colors {

namespace {

QColor opaque(QColor color)
{
    color.setAlpha(255);
    return color;
}

}

QColor resolveForDarkAppearance(System color)
{
    const auto palette = KestrovaneAppearance::forcedDark();
    switch (color) {
    case System::windowBackground:
        return opaque(palette.color(QPalette::Active, QPalette::Window));
    case System::controlBackground:
        return palette.color(QPalette::Active, QPalette::Base);
    case System::label:
        return palette.color(QPalette::Active, QPalette::WindowText);
    case System::secondaryLabel:
        return palette.color(QPalette::Active, QPalette::PlaceholderText);
    case System::tertiaryLabel:
        return QColor(255, 255, 255, 92);
    case System::separator:
        return QColor(255, 255, 255, 26);
    case System::controlAccent:
        return palette.color(QPalette::Active, QPalette::Highlight);
    case System::green:
        return QColor(48, 209, 88);
    case System::orange:
        return QColor(255, 159, 10);
    case System::red:
        return QColor(255, 69, 58);
    case System::white:
        return QColor(255, 255, 255);
    }
    return palette.color(QPalette::Active, QPalette::WindowText);
}

QColor accent()
{
    return QColor::fromRgbF(0.78f, 0.47f, 0.22f, 1.0f);
}

QColor mix(const QColor& a, const QColor& b, double t)
{
    const auto along = [t](float from, float to) { return static_cast<float>(from + (to - from) * std::clamp(t, 0.0, 1.0)); };
    const auto first = a.toRgb();
    const auto second = b.toRgb();
    return QColor::fromRgbF(along(first.redF(), second.redF()), along(first.greenF(), second.greenF()), along(first.blueF(), second.blueF()),
        along(first.alphaF(), second.alphaF()));
}

QColor mix(System a, const QColor& b, double t)
{
    return mix(resolveForDarkAppearance(a), b, t);
}

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

QColor resolved(System color, double opacity)
{
    return withOpacity(resolveForDarkAppearance(color), opacity);
}

}
