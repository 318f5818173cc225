#pragma once

namespace kestrovane {

// How the interaction tab's size sliders show the stored sizes, and what they store. The cursor's slider
// shows 1.5 times its scale, within 0.75 to 6.
struct InspectorCursorSizes {
    static constexpr double cursorSliderFactor = 1.5;
    static constexpr double cursorSliderMinimum = 0.75;
    static constexpr double cursorSliderMaximum = 6.0;
    static constexpr double cursorScaleMinimum = 0.5;
    static constexpr double cursorScaleMaximum = 4.0;
    static constexpr double keystrokeMinimum = 0.5;
    static constexpr double keystrokeMaximum = 2.0;

    // A scale of 0.5 or less shows 0.75, one above 4 shows 6; one that is not a number shows the size
    // of scale 1 until the user edits it.
    static double cursorSliderValue(double cursorScale);
    // The slider's value ÷ 1.5, within 0.5 to 4.
    static double cursorScale(double sliderValue);
    // The stored keystroke scale within 0.5 to 2, or 1 when it is not a number.
    static double keystrokeSliderValue(double keystrokeScale);
};

}
