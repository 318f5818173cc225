#pragma once

#include <string>
#include <string_view>

namespace kestrovane {

// The inspector's texts for the current language. Plain English keys read as themselves; the dotted
// keys ("deviceFrame.colorLabel", "borderColor.silver", "deviceFrameColor.sage", ...) come with the
// English text they read as when no translation names them.
std::string inspectorText(std::string_view key);

// The texts of the inspector's sliders, whatever the process's locale ("." as decimal point):
// "1.5x" for a size multiplier, to tenths.
std::string multiplierText(double);
// "12 px": a whole number of points, halves away from zero.
std::string wholePixelText(double);
// "35%": a fraction as a whole percent, halves away from zero.
std::string percentText(double);
// A border weight taken to tenths (halves away from zero): "2.3 px", or "3 px" when that is whole.
std::string borderWeightText(double);

}
