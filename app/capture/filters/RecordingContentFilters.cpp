#include "app/capture/filters/RecordingContentFilters.h"

#include "app/capture/errors/RecordingError.h"
#include "app/capture/geometry/RecordingDisplayResolver.h"
#include "app/capture/geometry/ScreenCoordinateHelpers.h"
#include "app/capture/geometry/WindowCaptureGeometry.h"
#include "app/capture/log/RecorderLog.h"
#include "app/capture/permissions/ScreenCaptureAccess.h"
#include "app/capture/targets/RecordingTargetDisplays.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/geometry/RectDescription.h"
#include "platform/log/Log.h"
#include "platform/text/FixedPointText.h"

#include <algorithm>
#include <unistd.h>

namespace kestrovane {

RecordingContentFilters::RecordingContentFilters(MainExecutor& mainExecutor, Host& host, ScreenCaptureAccess& captureAccess,
    const RecordingTargetDisplays& displays, std::optional<std::string> applicationID)
    : m_mainExecutor(mainExecutor)
    , m_host(host)
    , m_captureAccess(captureAccess)
    , m_displays(displays)
    , m_applicationID(std::move(applicationID))
{
}

const X11Monitor* RecordingContentFilters::listedDisplay(const X11ShareableContent& content, DisplayID displayID)
{
    const auto found = std::find_if(content.displays.begin(), content.displays.end(),
        [displayID](const X11Monitor& display) { return display.outputID == displayID; });
    return found == content.displays.end() ? nullptr : &*found;
}

std::string RecordingContentFilters::displayIDText(std::optional<DisplayID> displayID)
{
    return displayID ? std::to_string(*displayID) : "nil";
}

std::optional<std::int64_t> RecordingContentFilters::windowOwnerPID(const nlohmann::json& window)
{
    const auto found = window.find("pid");
    if (found == window.end() || !found->is_number_integer())
        return std::nullopt;
    return found->get<std::int64_t>();
}

bool RecordingContentFilters::isOwnApplication(const X11Application& application) const
{
    if (application.pid == static_cast<std::int64_t>(getpid()))
        return true;
    return m_applicationID && !m_applicationID->empty() && application.applicationID == *m_applicationID;
}

CaptureContentFilter RecordingContentFilters::displayFilter(const X11Monitor& display) const
{
    CaptureContentFilter filter;
    filter.style = CaptureContentFilter::Style::display;
    filter.displayID = display.outputID;
    filter.includedDisplayIDs = { display.outputID };
    filter.contentRect = display.bounds;
    if (const auto screen = ScreenCoordinateHelpers::screen(static_cast<DisplayID>(display.outputID), m_displays.screens())) {
        filter.contentRect = screen->displayBounds;
        filter.pointPixelScale = screen->backingScaleFactor;
    }
    return filter;
}

CaptureContentFilter RecordingContentFilters::makeDisplayCaptureFilter(const X11Monitor& display, const X11ShareableContent& content) const
{
    CaptureContentFilter filter = displayFilter(display);
    for (const auto& application : content.applications) {
        if (isOwnApplication(application))
            filter.excludedApplications.push_back(application.pid);
    }
    if (!filter.excludedApplications.empty())
        return filter;

    recorderLog().error("Shareable content omitted Kestrovane application; falling back to visible-window exclusion");
    for (const auto& window : content.windows) {
        const auto pid = windowOwnerPID(window);
        if (!pid)
            continue;
        const auto owner = std::find_if(content.applications.begin(), content.applications.end(),
            [&](const X11Application& application) { return application.pid == *pid; });
        const bool own = *pid == static_cast<std::int64_t>(getpid()) || (owner != content.applications.end() && isOwnApplication(*owner));
        const auto number = window.find("number");
        if (own && number != window.end() && number->is_number_unsigned())
            filter.excludedWindows.push_back(number->get<std::uint64_t>());
    }
    return filter;
}

void RecordingContentFilters::buildFilterForArea(const Rect& rect, std::optional<DisplayID> preferredDisplayID, AreaFilterCompletion completion)
{
    assertOnRecorderThread(m_mainExecutor);
    const auto resolved = ScreenCoordinateHelpers::resolvedAreaCaptureRect(rect, preferredDisplayID, m_displays.screens());
    if (!resolved) {
        completion(std::nullopt, std::make_exception_ptr(RecordingError::recordingFailedLocalizing("Display not found")));
        return;
    }
    const DisplayID displayID = resolved->displayID;
    m_captureAccess.fetchShareableContentForVisibleTarget([displayID](const X11ShareableContent& content) { return listedDisplay(content, displayID) != nullptr; }, {},
        [lifetime = m_host.lifetime(), this, rect, resolved = *resolved, completion = std::move(completion)](
            std::optional<X11ShareableContent> content, std::exception_ptr error) {
            const auto held = lifetime.lock();
            if (!held)
                return;
            if (!content) {
                completion(std::nullopt, error);
                return;
            }
            const X11Monitor* display = listedDisplay(*content, resolved.displayID);
            if (!display) {
                completion(std::nullopt,
                    std::make_exception_ptr(RecordingError::recordingFailedLocalizing("Couldn\u2019t retrieve display information")));
                return;
            }
            auto filter = makeDisplayCaptureFilter(*display, *content);
            const auto& geometry = resolved.geometry;
            recorderLog().info("buildFilterForArea displayID=%u selectedRect(NS)=%{private}s alignedRect(NS)=%{private}s sourceRect(local)=%{private}s "
                       "sourceRect(quartz)=%{private}s",
                { publicField("displayID", std::int64_t { resolved.displayID }), privateField("selectedRect", rectDescription(rect)),
                    privateField("alignedRect", rectDescription(geometry.alignedCocoaRect)),
                    privateField("sourceRect", rectDescription(geometry.localDisplayRect)),
                    privateField("quartzRect", rectDescription(geometry.quartzRect)) });
            completion(AreaFilter { std::move(filter), geometry.localDisplayRect, geometry.alignedCocoaRect }, nullptr);
        });
}

std::pair<CaptureContentFilter, std::optional<Rect>> RecordingContentFilters::buildFilterForWindow(const CaptureWindowDescriptor& window,
    const std::optional<WindowCaptureCrop>& crop) const
{
    CaptureContentFilter filter;
    filter.style = CaptureContentFilter::Style::window;
    filter.windowID = window.id;
    filter.contentRect = window.rect.value_or(Rect {});
    if (const auto displayID = m_displays.resolveDisplayID(filter.contentRect)) {
        if (const auto screen = ScreenCoordinateHelpers::screen(*displayID, m_displays.screens()))
            filter.pointPixelScale = screen->backingScaleFactor;
    }
    if (!crop)
        return { filter, std::nullopt };
    const double scale = std::max(1.0, filter.pointPixelScale);
    const Rect frame = filter.contentRect.standardized();
    const Rect sourceRect = WindowCaptureGeometry::sourceRect(*crop, Size { frame.width, frame.height }, scale);
    recorderLog().info("buildFilterForWindow windowID=%u crop=%{public}s windowFrame(quartz)=%{private}s sourceRect(local)=%{private}s scale=%.*f",
        { publicField("windowID", std::int64_t { window.id }),
            publicField("crop", crop->kind == WindowCaptureCrop::Kind::windowArea ? "windowArea" : "excludeTitleBar"),
            privateField("windowFrame", rectDescription(filter.contentRect)), privateField("sourceRect", rectDescription(sourceRect)),
            publicField("scale", fixedPointText(scale, 2)) });
    return { filter, sourceRect };
}

void RecordingContentFilters::resolvedDisplayFilterExcludingKestrovaneWindows(const CaptureContentFilter& filter, std::optional<DisplayID> preferredDisplayID,
    RebuiltFilterCompletion completion)
{
    assertOnRecorderThread(m_mainExecutor);
    const auto candidates = RecordingDisplayResolver::candidates(m_displays.screens());
    const auto displayID = RecordingDisplayResolver::displayFilterDisplayID(CaptureFilterGeometry::of(filter), preferredDisplayID, candidates);
    recorderLog().info("Display filter rebuild resolvedDisplayID=%{public}s preferredDisplayID=%{public}s candidates=%{public}ld",
        { publicField("resolvedDisplayID", displayIDText(displayID)), publicField("preferredDisplayID", displayIDText(preferredDisplayID)),
            publicField("candidates", static_cast<std::int64_t>(candidates.size())) });
    if (!displayID) {
        recorderLog().error("Could not resolve display for display recording filter rebuild, using original filter");
        completion(filter, std::nullopt);
        return;
    }
    const double start = m_mainExecutor.clock().hostNow();
    m_captureAccess.fetchShareableContent(false, false, {},
        [lifetime = m_host.lifetime(), this, filter, displayID = *displayID, start, completion = std::move(completion)](
            std::optional<X11ShareableContent> content, std::exception_ptr error) {
            const auto held = lifetime.lock();
            if (!held)
                return;
            if (!content) {
                recorderLog().error("Failed to create excluded filter: %s", { privateField("error", errorDescription(error)) });
                completion(filter, displayID);
                return;
            }
            const double elapsed = (m_mainExecutor.clock().hostNow() - start) * 1000;
            recorderLog().info("Display filter rebuild shareableContent fetch elapsed=%.*fms displays=%{public}ld windows=%{public}ld",
                { publicField("elapsed", fixedPointText(elapsed, 2)), publicField("displays", static_cast<std::int64_t>(content->displays.size())),
                    publicField("windows", static_cast<std::int64_t>(content->windows.size())) });
            // By application id only, window by window.
            std::vector<std::uint64_t> ownWindows;
            const auto& applicationID = m_applicationID;
            for (const auto& window : content->windows) {
                const auto pid = windowOwnerPID(window);
                const auto number = window.find("number");
                if (!pid || !applicationID || applicationID->empty() || number == window.end() || !number->is_number_unsigned())
                    continue;
                const auto owner = std::find_if(content->applications.begin(), content->applications.end(),
                    [&](const X11Application& application) { return application.pid == *pid; });
                if (owner != content->applications.end() && owner->applicationID == *applicationID)
                    ownWindows.push_back(number->get<std::uint64_t>());
            }
            const X11Monitor* display = listedDisplay(*content, displayID);
            if (!display) {
                recorderLog().error("Could not find matching shareable display %u, using original filter",
                    { publicField("displayID", std::int64_t { displayID }) });
                completion(filter, displayID);
                return;
            }
            recorderLog().info("Excluding %ld Kestrovane window(s) from display recording on displayID=%u",
                { publicField("count", static_cast<std::int64_t>(ownWindows.size())), publicField("displayID", std::int64_t { displayID }) });
            CaptureContentFilter rebuilt = displayFilter(*display);
            rebuilt.excludedWindows = std::move(ownWindows);
            completion(std::move(rebuilt), displayID);
        });
}

}
