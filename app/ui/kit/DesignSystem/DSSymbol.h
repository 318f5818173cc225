#pragma once

#include <QColor>
#include <QPixmap>

#include <filesystem>
#include <optional>
#include <string_view>

// The interface symbols: our own SVG artwork in "<resources>/symbols/", looked up by the symbol names
// the views use ("tray", "arrow.clockwise", ...).
namespace kestrovane::DSSymbol {

// The symbol's file; none for a name that is not a plain file name.
std::optional<std::filesystem::path> file(std::string_view name);
// Whether the symbol's artwork is bundled and readable.
bool isAvailable(std::string_view name);

// The symbol drawn in the colour in a square of that side: its artwork's coverage takes the colour.
// A missing or damaged symbol draws a visible placeholder (a rounded square with a dot) instead, and
// the name is logged once.
QPixmap pixmap(std::string_view name, int side, const QColor&, qreal devicePixelRatio = 1.0);

}
