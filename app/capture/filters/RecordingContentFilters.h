#pragma once

#include "platform/capture/CaptureContentFilter.h"
#include "platform/capture/CaptureWindowDescriptor.h"
#include "platform/capture/WindowCaptureCrop.h"
#include "platform/capture/X11ShareableContent.h"
#include "platform/geometry/Rect.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace kestrovane {

class MainExecutor;
class RecordingTargetDisplays;
class ScreenCaptureAccess;

// The content filters the recorder records through: of a display, an area or a window. The
// application's own windows are always left out of display and area filters, by its process or its
// application id. Main thread only; owned by the screen recorder, reading the screen's content through
// its capture access and the displays through its target displays.
class RecordingContentFilters {
public:
    using DisplayID = std::uint32_t;

    // What the filters need of the recorder that owns them.
    class Host {
    public:
        // Held weakly by every listing the filters wait for: none completes once the recorder is gone.
        virtual std::weak_ptr<const void> lifetime() const = 0;

    protected:
        ~Host() = default;
    };

    // `applicationID` is the one our windows carry; none when unknown.
    RecordingContentFilters(MainExecutor&, Host&, ScreenCaptureAccess&, const RecordingTargetDisplays&, std::optional<std::string> applicationID);
    RecordingContentFilters(const RecordingContentFilters&) = delete;
    RecordingContentFilters& operator=(const RecordingContentFilters&) = delete;

    CaptureContentFilter makeDisplayCaptureFilter(const X11Monitor& display, const X11ShareableContent& content) const;
    struct AreaFilter {
        CaptureContentFilter filter;
        // The area relative to its display, top-left points: what the stream crops to.
        Rect sourceRect;
        // The area aligned to its display's pixels, global bottom-left points.
        Rect alignedRect;
    };
    using AreaFilterCompletion = std::function<void(std::optional<AreaFilter>, std::exception_ptr)>;
    void buildFilterForArea(const Rect& rect, std::optional<DisplayID> preferredDisplayID, AreaFilterCompletion);
    // A filter of the window alone, with the crop's source rectangle. Throws WindowCaptureGeometry's
    // failure when the crop does not fit the window.
    std::pair<CaptureContentFilter, std::optional<Rect>> buildFilterForWindow(const CaptureWindowDescriptor& window,
        const std::optional<WindowCaptureCrop>& crop) const;
    // The display filter rebuilt against our windows as they are now, with its display; the given
    // filter when that cannot be done. Never fails.
    using RebuiltFilterCompletion = std::function<void(CaptureContentFilter, std::optional<DisplayID>)>;
    void resolvedDisplayFilterExcludingKestrovaneWindows(const CaptureContentFilter& filter, std::optional<DisplayID> preferredDisplayID,
        RebuiltFilterCompletion);

    // The listed display of the identifier; none when the content does not list it.
    static const X11Monitor* listedDisplay(const X11ShareableContent&, DisplayID);
    // The owner process a window-list entry names; none when it names none.
    static std::optional<std::int64_t> windowOwnerPID(const nlohmann::json& window);
    // Decimal, or "nil".
    static std::string displayIDText(std::optional<DisplayID>);

private:
    bool isOwnApplication(const X11Application&) const;
    // The whole display, leaving nothing out yet.
    CaptureContentFilter displayFilter(const X11Monitor&) const;

    MainExecutor& m_mainExecutor;
    Host& m_host;
    ScreenCaptureAccess& m_captureAccess;
    const RecordingTargetDisplays& m_displays;
    std::optional<std::string> m_applicationID;
};

}
