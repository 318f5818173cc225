#pragma once

#include "platform/capture/CaptureContentFilter.h"
#include "platform/geometry/Rect.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kestrovane {

// What the screen recorder records and on which display: the content filter of a display, window or
// area, the area's rectangles, the window's crop and names, and the display the recording overlay
// belongs to. The target-specific starts write it; the start, the segments and the start event read
// it. Owned by the screen recorder. Main thread only.
class RecordingCaptureTarget {
public:
    using DisplayID = std::uint32_t;
    using WindowID = std::uint32_t;

    // A new filter, with no area, crop or window named yet.
    void write(std::optional<CaptureContentFilter>);
    // The window that the filter just written records: the crop's source rectangle, when there is one,
    // and what the window says of itself.
    void nameWindow(std::optional<Rect> sourceRect, WindowID, std::optional<std::string> app, std::optional<std::string> title);
    // The area that the filter just written records: relative to its display in top-left points, and
    // aligned to its display's pixels in global bottom-left points.
    void nameArea(Rect sourceRect, Rect alignedRect);

    const std::optional<CaptureContentFilter>& contentFilter() const { return m_contentFilter; }
    // Replaces the filter alone, keeping what else the target names: a picker's choice, or a display
    // filter rebuilt against our windows as they are now.
    void setContentFilter(std::optional<CaptureContentFilter> filter) { m_contentFilter = std::move(filter); }
    // Top-left points, relative to the area's display.
    const std::optional<Rect>& areaRect() const { return m_areaRect; }
    // Global bottom-left points.
    const std::optional<Rect>& areaCocoaRect() const { return m_areaCocoaRect; }
    void setAreaCocoaRect(std::optional<Rect> rect) { m_areaCocoaRect = rect; }
    const std::optional<Rect>& windowSourceRect() const { return m_windowSourceRect; }
    const std::optional<WindowID>& activeRecordingWindowID() const { return m_activeRecordingWindowID; }
    const std::optional<std::string>& activeRecordingWindowApp() const { return m_activeRecordingWindowApp; }
    const std::optional<std::string>& activeRecordingWindowTitle() const { return m_activeRecordingWindowTitle; }

    // The display of the recording being started, and of the one that went live.
    std::optional<DisplayID> pendingRecordingTargetDisplayID() const { return m_pendingRecordingTargetDisplayID; }
    void setPendingRecordingTargetDisplayID(std::optional<DisplayID> displayID) { m_pendingRecordingTargetDisplayID = displayID; }
    std::optional<DisplayID> activeRecordingTargetDisplayID() const { return m_activeRecordingTargetDisplayID; }
    void setActiveRecordingTargetDisplayID(std::optional<DisplayID> displayID) { m_activeRecordingTargetDisplayID = displayID; }
    // The pending display, else the active one.
    std::optional<DisplayID> preferredDisplayID() const;
    // The display a recording that went live is announced on, which becomes the active one: the pending
    // display (no longer pending), else the active one again, else the caller's; none when none is known.
    std::optional<DisplayID> takeStartedDisplayID(std::optional<DisplayID> resolvedDisplayIDFromContext);
    // Forgets the pending and the active display.
    void clearDisplays();

private:
    std::optional<CaptureContentFilter> m_contentFilter;
    std::optional<Rect> m_areaRect;
    std::optional<Rect> m_areaCocoaRect;
    std::optional<Rect> m_windowSourceRect;
    std::optional<WindowID> m_activeRecordingWindowID;
    std::optional<std::string> m_activeRecordingWindowApp;
    std::optional<std::string> m_activeRecordingWindowTitle;
    std::optional<DisplayID> m_pendingRecordingTargetDisplayID;
    std::optional<DisplayID> m_activeRecordingTargetDisplayID;
};

}
