#pragma once

#include "app/model/annotations/MosaicStyle.h"

#include <string>

namespace kestrovane {

// What the mosaic controls show of a style (its name is the model's localizedName).
std::string sizeControlLabel(MosaicStyle);
std::string shortcutTooltip(MosaicStyle);
std::string symbolName(MosaicStyle);

}
