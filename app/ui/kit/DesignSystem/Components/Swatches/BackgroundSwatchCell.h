#pragma once

#include "app/model/coding/RGBAColor.h"
#include "app/model/look/CanvasMeshGradient.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// One tile of a section of the colour background grid, as data: its identity within the grid (stable
// for a position, so a tile keeps its hover and its mesh picture while what it shows changes), its kind
// with what it shows, its accessibility label (a text key) and identifier, and whether it is selected.
struct BackgroundSwatchCell {
    enum class Kind { mesh, gradient, transparent, solid, expand, collapse };

    std::string id;
    Kind kind = Kind::solid;
    std::string identifier;
    std::string label;
    bool isSelected = false;
    // A solid tile's colour, as given (the tile draws it normalised).
    RGBAColor color;
    // A gradient tile's colours.
    std::vector<RGBAColor> colors;
    std::optional<CanvasMeshGradient> mesh;
    // An expand or collapse tile's symbol.
    std::string systemImage;

    bool operator==(const BackgroundSwatchCell&) const = default;
};

}
