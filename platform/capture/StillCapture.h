#pragma once

#include "platform/capture/CaptureContentFilter.h"
#include "platform/capture/X11ShareableContent.h"
#include "platform/geometry/Rect.h"

#include <QImage>

#include <optional>

namespace kestrovane {

// How a single still of a filter is taken.
struct StillConfiguration {
    bool showsCursor = false;
    // Where nothing of the content is, the picture stays transparent.
    bool clearBackground = true;
    // Only the whole-window still keeps a window's shadow.
    bool ignoresSingleWindowShadow = true;
    // At the full pixel density of the source.
    bool bestResolution = true;
    // The picture's size in pixels.
    int width = 0;
    int height = 0;
    // For a window filter only: the part of the window, in window-local points.
    std::optional<Rect> sourceRect;

    bool operator==(const StillConfiguration&) const = default;
};

// Single stills of what a capture stream would record: one frame of a filter. Calls block the
// calling thread, so they belong on a worker. Failures throw CaptureStreamError.
class StillCapture {
public:
    virtual ~StillCapture() = default;

    // The displays and windows now, desktop and off-screen windows included.
    virtual X11ShareableContent shareableContent() = 0;
    // One frame of the filter: a display filter's content rectangle without its excluded windows,
    // or a window filter's window alone.
    virtual QImage capture(const CaptureContentFilter&, const StillConfiguration&) = 0;
};

}
