#pragma once

#include "platform/capture/WindowCaptureCrop.h"
#include "platform/error/Error.h"
#include "platform/geometry/Rect.h"

namespace kestrovane {

// Turns a crop of one window into the source rectangle a window capture is given: inside the window,
// on the display's pixel grid. A crop that cannot be honoured fails with a message that tells an
// automation caller what was wrong.
struct WindowCaptureGeometry {
    // The title bar that `excludeTitleBar` cuts off. Title bars vary in height between Linux window
    // managers; this is the height automation callers are told about.
    static constexpr double titleBarHeight = 28;
    // A window must be at least a point taller than the title bar to keep anything below it.
    static constexpr double minimumWindowHeightBelowTitleBar = 29;
    // How far a requested area may reach past each edge of the window; the overhang is trimmed.
    static constexpr double windowEdgeTolerance = 1;

    class Failure : public Error {
    public:
        enum class Kind { rectOutsideWindow, windowShorterThanTitleBar, unusableRect, windowSizeUnavailable };

        static Failure rectOutsideWindow(const Rect& requested, const Size& windowSize);
        static Failure windowShorterThanTitleBar(double windowHeight);
        static Failure unusableRect();
        static Failure windowSizeUnavailable();

        Kind kind() const { return m_kind; }
        const std::string& description() const { return message(); }

        bool operator==(const Failure& other) const
        {
            return m_kind == other.m_kind && m_requested == other.m_requested && m_windowSize == other.m_windowSize
                && m_windowHeight == other.m_windowHeight;
        }

    private:
        Failure(Kind, std::string message, Rect requested = {}, Size windowSize = {}, double windowHeight = 0);

        Kind m_kind;
        Rect m_requested;
        Size m_windowSize;
        double m_windowHeight;
    };

    // The source rectangle in window-local points, for a window of `windowSize` points at `pixelScale`
    // pixels per point (a scale that is not finite and above 0 counts as 1). Throws Failure; the first
    // failing check decides: window size, the crop itself, visibility, pixel alignment.
    static Rect sourceRect(const WindowCaptureCrop&, const Size& windowSize, double pixelScale);
};

}
