#pragma once

#include <string>
#include <vector>

// The rules of a clip's speed as the timeline shows and edits it: its text, the 0.1 grid the slider
// works on, and the choices of the speed menu.
namespace kestrovane::ClipSpeedRules {

inline constexpr double minimumSpeed = 1;
inline constexpr double maximumSpeed = 8;
inline constexpr double sliderStep = 0.1;
// A preset this close to the clip's speed stands for it in the menu.
inline constexpr double presetMatchDistance = 0.05;

// One decimal and "x" (1.5x), whatever the locale.
std::string speedText(double speed);

// On the 0.1 grid from 1 to 8, halves away from zero; 1 for anything at or below 1 and for a value
// that is not finite. Grid values come back bit-identical, so a speed on the grid never changes.
double normalisedSpeed(double speed);

// The preset nearest the speed when it lies within `reach` of one (the earlier on a tie), else the
// speed itself: the presets hold a dragged slider as detents do.
double detentedSpeed(double speed, double reach);

struct MenuChoices {
    std::vector<double> choices;
    double selected = 1;
    bool operator==(const MenuChoices&) const = default;
};

// The preset speeds, with the clip's own speed added in order when no preset lies close to it.
const std::vector<double>& presets();
MenuChoices menuChoices(double selectedSpeed);

}
