#pragma once

#include "platform/capture/StillCapture.h"

#include <chrono>
#include <functional>
#include <string>

namespace kestrovane {

// Stills of an X display (DISPLAY when the name is empty), each on a connection of its own. A display
// filter is read from the root window in root pixels (its content rectangle times its scale), so the
// cursor is never in it; while one of its excluded windows shows over the rectangle, the picture is
// composed from the other windows instead. A window filter is the window's frame alone from its
// Composite pixmap, cut to the source rectangle when one is set. X11 windows have no shadow of their
// own, so the shadow setting changes nothing. A display picture of another size than the
// configuration's is scaled to it; a window's keeps the window's own pixels, whose size the caller
// checks against what it asked.
class X11StillCapture final : public StillCapture {
public:
    struct Environment {
        // Pixels per point of the desktop; the listing's frames are in these points.
        std::function<double()> pointScale = [] { return 1.0; };
        std::string displayName = {};
        // How long a window redirected for its picture is given to repaint.
        std::chrono::milliseconds repaintWait { 1000 };
    };

    explicit X11StillCapture(Environment);

    X11ShareableContent shareableContent() override;
    QImage capture(const CaptureContentFilter&, const StillConfiguration&) override;

private:
    QImage display(const CaptureContentFilter&, const StillConfiguration&) const;
    QImage window(const CaptureContentFilter&, const StillConfiguration&) const;

    Environment m_environment;
};

}
