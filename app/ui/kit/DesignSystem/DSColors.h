#pragma once

#include "app/model/coding/RGBAColor.h"

#include <QColor>

#include <optional>
#include <string_view>

// The kit's colours. Every colour is an RGBAColor in sRGB, kept as computed (mixing may leave 0 to 1)
// and clamped only where it becomes a QColor for drawing.
namespace kestrovane::DS::Colors {

// The desktop colours the kit's views use, named by role. Their values are one fixed dark table: the
// application draws dark whatever the desktop's theme.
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

// The colour with its opacity multiplied by the given one, as the tokens' "X, a" reads.
constexpr RGBAColor withOpacity(RGBAColor color, double opacity)
{
    color.a *= opacity;
    return color;
}
constexpr RGBAColor white(double opacity = 1) { return { 1, 1, 1, opacity }; }
constexpr RGBAColor black(double opacity = 1) { return { 0, 0, 0, opacity }; }
constexpr RGBAColor srgb(double r, double g, double b, double opacity = 1) { return { r, g, b, opacity }; }
constexpr RGBAColor grey(double whiteLevel) { return { whiteLevel, whiteLevel, whiteLevel, 1 }; }
inline constexpr RGBAColor clear { 0, 0, 0, 0 };

// The system colour's value under the dark appearance.
RGBAColor resolveForDarkAppearance(System);

// A colour of the application's catalogue by its name: "AccentColor", "BrandGlow", "BrandShadow",
// "CropBackground", "ToolbarPrimaryButtonFill", "ToolbarPrimaryButtonLabel". Another name gives the
// accent's fallback for "AccentColor" and clear for any other, and says so once in the log.
RGBAColor catalogue(std::string_view name);
// The accent's colour when the catalogue has none: sRGB (0.78, 0.47, 0.22).
inline constexpr RGBAColor accentFallback { 0.78, 0.47, 0.22, 1 };

// The application's own accent ("AccentColor"), not the desktop's control accent.
RGBAColor accent();
RGBAColor brandGlow();
RGBAColor brandShadow();
RGBAColor cropBackground();
RGBAColor toolbarPrimaryButtonFill();
RGBAColor toolbarPrimaryButtonLabel();

// The linear mix of red, green, blue and alpha, neither premultiplied nor clamped: a at 0, b at 1, and
// beyond them outside 0 to 1.
RGBAColor mix(const RGBAColor& a, const RGBAColor& b, double t);
RGBAColor mix(System a, const RGBAColor& b, double t);
// The control background taken towards the accent by 0.01: the faint wash under many surfaces.
RGBAColor neutralWash();

// For drawing: a NaN component becomes 0, then every component is clamped to 0 to 1.
QColor toQColor(const RGBAColor&);
// The resolved system colour at that opacity, for drawing.
QColor resolved(System, double opacity = 1);
// A drawing colour with its opacity multiplied by the given one.
QColor withOpacity(QColor, double opacity);
// The QColor forms of mix, for views that hold drawing colours.
QColor mix(const QColor& a, const QColor& b, double t);

}
