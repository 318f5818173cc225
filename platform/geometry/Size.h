#pragma once

namespace kestrovane {

// A width and a height, in whatever unit the owner states (screen points, pixels, reference units).
struct Size {
    double width = 0;
    double height = 0;

    // Both sides positive; false for NaN sides too.
    bool hasArea() const { return width > 0 && height > 0; }

    bool operator==(const Size&) const = default;
};

}
