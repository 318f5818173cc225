#pragma once

#include "app/capture/geometry/CaptureFilterGeometry.h"
#include "app/capture/geometry/ScreenCoordinateHelpers.h"
#include "platform/geometry/Rect.h"
#include "platform/geometry/Size.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrovane {

// What a segment's stream captures and at what size it delivers frames, and which part of the screen
// the cursor tracker maps onto those frames. Window, cropped window, whole display and area each have
// their own rules; they meet here.
struct SegmentCaptureGeometry {
    struct Inputs {
        CaptureFilterGeometry filter;
        // The crop of a cropped window, in window-local top-left points.
        std::optional<Rect> windowSourceRect;
        // The recorded area in its display's own top-left points.
        std::optional<Rect> areaRect;
        // The same area in global bottom-left points.
        std::optional<Rect> areaCocoaRect;
        // The display the recording was prepared for: the pending one, else the active one.
        std::optional<std::uint32_t> preparedDisplayID;
        // The connected screens, read once for the segment; they are the cursor's display candidates too.
        std::vector<ScreenCoordinateHelpers::Screen> screens;
    };

    // The part of the content the stream captures, in content-local points; none for all of it.
    std::optional<Rect> sourceRect;
    // What is captured, in pixels, not rounded.
    Size contentSize;
    // The frame size: the content size rounded up to even whole pixels, never scaled down.
    int outputWidth = 0;
    int outputHeight = 0;
    // The screen rectangle the cursor is mapped from, in global top-left points.
    Rect cursorTrackingRect;
    std::optional<std::uint32_t> trackingDisplayID;
    // The height, in points, the cursor's coordinates are flipped against.
    double referenceDisplayHeight = 0;

    bool operator==(const SegmentCaptureGeometry&) const = default;

    // Logs the source rectangle when there is one. Throws RecordingError (recordingFailed, "Recording
    // area size is 0") when the content has no usable size: not above 0, or not a finite size whose
    // even rounding fits a frame.
    static SegmentCaptureGeometry resolve(const Inputs&);
};

}
