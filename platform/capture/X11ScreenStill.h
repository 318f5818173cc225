#pragma once

#include "platform/geometry/Rect.h"

#include <QImage>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrovane {

// Single pictures of an X display (DISPLAY when the name is empty), each on a connection of its own
// that closes before the call returns, in our pixel layout. Failures throw CaptureStreamError:
// userDeclined when X cannot be reached or cannot see the screen (a Wayland session), invalidParameter
// for a request that cannot be met.
namespace X11ScreenStill {

// The root window's pixels of a rectangle in whole root pixels. Parts that lie on no monitor are
// transparent, so the picture keeps the rectangle's size; a rectangle with no pixel on any monitor,
// or sides above 16,384 pixels, fails.
QImage rootRectangle(const Rect& pixels, const std::string& displayName = {});
// The same, without the given top-level windows and the windows of the given processes: while one of
// them shows over the rectangle, the picture is composed from the other windows' Composite pixmaps
// over a clear background (as a capture stream does), else read from the screen. Without Composite
// or XRender the screen is read as it is.
QImage rootRectangleWithout(const Rect& pixels, const std::vector<std::uint64_t>& excludedWindows, const std::vector<std::int64_t>& excludedProcesses,
    const std::string& displayName = {});

// One window alone, covered or not: the Composite pixmap of its frame window, with alpha where its
// visual has 32 bits and opaque otherwise. A window that nothing redirects yet is redirected for the
// grab and read once it has repainted into its pixmap (its first damage report), or once repaintWait
// has passed. A window that is not a live, mapped top-level window (or vanishes meanwhile) fails.
QImage window(std::uint32_t windowID, std::chrono::milliseconds repaintWait, const std::string& displayName = {});

}

}
