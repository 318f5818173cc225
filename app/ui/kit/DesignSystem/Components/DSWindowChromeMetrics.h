#pragma once

namespace kestrovane {

// How a window's own header lays out its row of controls.
struct DSWindowChromeMetrics {
    // Above the row; also the least below it.
    double topPadding = 0;
    double contentHeight = 0;
    // At both ends of the row of controls.
    double horizontalPadding = 0;
    double contentSpacing = 0;
    // What callers give their leading content (such as the window buttons); the header does not read it.
    double leadingInset = 0;
    // At both ends of the title, keeping a long title clear of the controls.
    double titleHorizontalPadding = 0;

    bool operator==(const DSWindowChromeMetrics&) const = default;
};

}
