#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <string_view>

// The kit's text and icon fonts by role. Sizes are in pixels, so that a layout measured in points on
// one desktop keeps its proportions on another.
namespace kestrovane::DS::Typography {

QFont dialogTitle();
QFont title();
QFont sectionTitle();
QFont body();
QFont label();
QFont caption();
QFont badge();
QFont controlLabel();
QFont value();
QFont controlValue();

}

namespace kestrovane::DS::Icon {

QFont hero();
QFont control();

// The bundled symbol of that name, drawn in the colour at the font's pixel size, square. An empty
// picture when the symbol is not bundled.
QPixmap symbol(std::string_view name, const QFont&, const QColor&, qreal devicePixelRatio = 1.0);

}
