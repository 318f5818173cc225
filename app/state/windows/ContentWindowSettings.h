#pragma once

namespace kestrovane {

// How a hidden toolbar window is set up again before it is re-placed. Both kinds are forced dark,
// draw on a clear background without a shadow, take mouse events without moving by their
// background, stay out of what the application excludes from captures (others may capture them) and
// have no size limits; they differ in their frame.
struct ContentWindowSettings {
    enum class Style {
        // No frame: the home toolbar.
        borderless,
        // Titled, the content under a transparent title bar with its title and buttons hidden: any
        // other window found as the main window.
        titledFullSizeContent,
    };
    static constexpr int floatingLevel = 3;
    static constexpr int normalLevel = 0;

    Style style = Style::borderless;
    // Floating stays above ordinary windows; under UI testing the level is the normal one.
    int level = floatingLevel;
    // On every workspace, beside full-screen windows; not under UI testing.
    bool joinsAllSpaces = true;

    static ContentWindowSettings forWindow(bool isHomeToolbar, bool uiTesting)
    {
        return { isHomeToolbar ? Style::borderless : Style::titledFullSizeContent, uiTesting ? normalLevel : floatingLevel, !uiTesting };
    }
};

}
