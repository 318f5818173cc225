#pragma once

#include "app/model/coding/CodableRect.h"

#include <optional>

namespace kestrovane {

// Where a captured window's own surface lies inside the captured image, and how round its corners are.
// Nothing is validated here: the consumers check the rectangle and the ratio before using them.
struct WindowCaptureSurface {
    bool isResolved = false;
    // In unit image coordinates, origin top-left; none means the whole image or not found.
    std::optional<CodableRect> rect;
    // Corner radius as a fraction of the shorter side of `rect`.
    std::optional<double> cornerRadiusRatio;

    static WindowCaptureSurface decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const WindowCaptureSurface&, const CodingPath& = {});

    bool operator==(const WindowCaptureSurface&) const = default;
};

}
