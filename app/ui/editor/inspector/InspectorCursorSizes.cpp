#include "app/ui/editor/inspector/InspectorCursorSizes.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

double InspectorCursorSizes::cursorSliderValue(double cursorScale)
{
    if (!std::isfinite(cursorScale))
        return cursorSliderFactor;
    if (cursorScale <= cursorScaleMinimum)
        return cursorSliderMinimum;
    if (cursorScale > cursorScaleMaximum)
        return cursorSliderMaximum;
    return std::min(cursorSliderMaximum, cursorSliderFactor * cursorScale);
}

double InspectorCursorSizes::cursorScale(double sliderValue)
{
    if (std::isnan(sliderValue))
        return 1;
    return std::clamp(sliderValue / cursorSliderFactor, cursorScaleMinimum, cursorScaleMaximum);
}

double InspectorCursorSizes::keystrokeSliderValue(double keystrokeScale)
{
    return std::isfinite(keystrokeScale) ? std::clamp(keystrokeScale, keystrokeMinimum, keystrokeMaximum) : 1;
}

}
