#include "app/ui/kit/DesignSystem/DSColors.h"

#include "app/ui/kit/DesignSystem/DSDiagnostics.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kestrovane::DS::Colors {

namespace {

struct SystemValue {
    System role;
    RGBAColor value;
};

// Chosen after the dark appearance of the platforms people know: light text, dim greys, a blue accent.
constexpr std::array systemTable {
    SystemValue { System::windowBackground, srgb(30 / 255.0, 30 / 255.0, 32 / 255.0) },
    SystemValue { System::controlBackground, srgb(22 / 255.0, 22 / 255.0, 24 / 255.0) },
    SystemValue { System::label, srgb(236 / 255.0, 236 / 255.0, 240 / 255.0) },
    SystemValue { System::secondaryLabel, srgb(142 / 255.0, 142 / 255.0, 147 / 255.0) },
    SystemValue { System::tertiaryLabel, white(0.36) },
    SystemValue { System::separator, white(0.1) },
    SystemValue { System::controlAccent, srgb(10 / 255.0, 132 / 255.0, 1) },
    SystemValue { System::green, srgb(48 / 255.0, 209 / 255.0, 88 / 255.0) },
    SystemValue { System::orange, srgb(1, 159 / 255.0, 10 / 255.0) },
    SystemValue { System::red, srgb(1, 69 / 255.0, 58 / 255.0) },
    SystemValue { System::white, white() },
};

struct CatalogueValue {
    std::string_view name;
    RGBAColor value;
};

// The application's named colours, chosen for a dark interface.
constexpr std::array catalogueTable {
    CatalogueValue { "AccentColor", accentFallback },
    CatalogueValue { "BrandGlow", srgb(0.92, 0.62, 0.34) },
    CatalogueValue { "BrandShadow", srgb(0.22, 0.12, 0.06) },
    CatalogueValue { "CropBackground", srgb(0.07, 0.07, 0.08) },
    CatalogueValue { "ToolbarPrimaryButtonFill", srgb(0.96, 0.94, 0.92) },
    CatalogueValue { "ToolbarPrimaryButtonLabel", srgb(0.09, 0.07, 0.05) },
};

double forDrawing(double component)
{
    return std::isnan(component) ? 0.0 : std::clamp(component, 0.0, 1.0);
}

}

RGBAColor resolveForDarkAppearance(System role)
{
    for (const auto& entry : systemTable) {
        if (entry.role == role)
            return entry.value;
    }
    return systemTable.front().value;
}

RGBAColor catalogue(std::string_view name)
{
    for (const auto& entry : catalogueTable) {
        if (entry.name == name)
            return entry.value;
    }
    DSDiagnostics::reportOnce("No catalogue colour of that name", "name", name);
    return name == "AccentColor" ? accentFallback : clear;
}

RGBAColor accent() { return catalogue("AccentColor"); }
RGBAColor brandGlow() { return catalogue("BrandGlow"); }
RGBAColor brandShadow() { return catalogue("BrandShadow"); }
RGBAColor cropBackground() { return catalogue("CropBackground"); }
RGBAColor toolbarPrimaryButtonFill() { return catalogue("ToolbarPrimaryButtonFill"); }
RGBAColor toolbarPrimaryButtonLabel() { return catalogue("ToolbarPrimaryButtonLabel"); }

RGBAColor mix(const RGBAColor& a, const RGBAColor& b, double t)
{
    const auto along = [t](double from, double to) { return from + (to - from) * t; };
    return { along(a.r, b.r), along(a.g, b.g), along(a.b, b.b), along(a.a, b.a) };
}

RGBAColor mix(System a, const RGBAColor& b, double t)
{
    return mix(resolveForDarkAppearance(a), b, t);
}

RGBAColor neutralWash()
{
    return mix(System::controlBackground, accent(), 0.01);
}

QColor toQColor(const RGBAColor& color)
{
    return QColor::fromRgbF(static_cast<float>(forDrawing(color.r)), static_cast<float>(forDrawing(color.g)),
        static_cast<float>(forDrawing(color.b)), static_cast<float>(forDrawing(color.a)));
}

QColor resolved(System role, double opacity)
{
    return toQColor(withOpacity(resolveForDarkAppearance(role), opacity));
}

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(forDrawing(color.alphaF() * opacity)));
    return color;
}

QColor mix(const QColor& a, const QColor& b, double t)
{
    const auto from = a.toRgb(), to = b.toRgb();
    return toQColor(mix(RGBAColor { from.redF(), from.greenF(), from.blueF(), from.alphaF() }, RGBAColor { to.redF(), to.greenF(), to.blueF(), to.alphaF() }, t));
}

}
