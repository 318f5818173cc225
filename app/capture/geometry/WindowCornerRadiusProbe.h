#pragma once

#include <functional>
#include <optional>

namespace kestrovane::WindowCornerRadiusProbe {

// The corner radius that the desktop draws on a standard titled window's frame, when it can be
// asked; none when it cannot.
using FrameCornerRadiusProvider = std::function<std::optional<double>()>;

// X11 has no standard frame view to ask: window managers draw their own frames, or none, and
// publish no radius. Always none.
std::optional<double> systemFrameCornerRadius();

// The frame's radius scaled to the radius of the window's content (0.625 of it), else 10 points.
double measure(const FrameCornerRadiusProvider&);

// measure() of the system's frame, computed once per process at the first use; in points.
double measuredValue();

}
