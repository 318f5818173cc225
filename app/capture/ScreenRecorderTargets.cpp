#include "app/capture/ScreenRecorder.h"

#include "app/capture/filters/RecordingContentFilters.h"
#include "app/capture/picker/RecordingContentPicker.h"
#include "app/capture/targets/RecordingTargetDisplays.h"
#include "platform/capture/CaptureWindowProbe.h"
#include "platform/geometry/RectDescription.h"
#include "platform/log/Log.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

const nlohmann::json* listedWindow(const X11ShareableContent& content, std::uint32_t windowID)
{
    for (const auto& window : content.windows) {
        const auto number = window.find("number");
        if (number != window.end() && number->is_number_unsigned() && number->get<std::uint64_t>() == windowID)
            return &window;
    }
    return nullptr;
}

std::string defaultDisplayName(bool isMain, std::uint32_t displayID)
{
    return isMain ? "Main Screen" : "Screen " + std::to_string(displayID);
}

// The main display: the primary output, else the first one listed, as X11 itself treats it.
std::optional<std::uint64_t> mainDisplayID(const std::vector<X11Monitor>& displays)
{
    const auto primary = std::find_if(displays.begin(), displays.end(), [](const X11Monitor& display) { return display.primary; });
    if (primary != displays.end())
        return primary->outputID;
    if (displays.empty())
        return std::nullopt;
    return displays.front().outputID;
}

const char* invalidAreaText = "The recording area must be a finite rectangle within the connected displays.";

}

void ScreenRecorder::getAvailableDisplays(DisplaysCompletion completion)
{
    assertOnMainThread();
    m_captureAccess->fetchShareableContent(false, false, {},
        [weakRecorder = weak_from_this(), completion = std::move(completion)](std::optional<X11ShareableContent> content, std::exception_ptr error) {
            auto recorder = weakRecorder.lock();
            if (!recorder)
                return;
            if (!content) {
                completion(std::nullopt, recorder->shareableContentFailure(error));
                return;
            }
            const auto mainID = mainDisplayID(content->displays);
            std::vector<DisplayInfo> displays;
            for (const auto& display : content->displays) {
                const auto id = static_cast<DisplayID>(display.outputID);
                const bool isMain = display.outputID == mainID;
                displays.push_back(DisplayInfo { id, display, defaultDisplayName(isMain, id), isMain });
            }
            std::stable_partition(displays.begin(), displays.end(), [](const DisplayInfo& display) { return display.isMain; });
            completion(std::move(displays), nullptr);
        });
}

void ScreenRecorder::startRecordingDisplay(DisplayID displayID, std::optional<std::string> displayName, std::optional<bool> recordsKeystrokesOverride,
    TargetCompletion completion)
{
    assertOnMainThread();
    m_captureAccess->fetchShareableContentForVisibleTarget([displayID](const X11ShareableContent& content) { return RecordingContentFilters::listedDisplay(content, displayID) != nullptr; }, {},
        [weakRecorder = weak_from_this(), displayID, displayName = std::move(displayName), recordsKeystrokesOverride,
            completion = std::move(completion)](std::optional<X11ShareableContent> content, std::exception_ptr error) mutable {
            auto recorder = weakRecorder.lock();
            if (!recorder || recorder->refusesTargetWhileBusy(completion))
                return;
            if (!content)
                return recorder->finishTargetStart(completion, recorder->shareableContentFailure(error));
            const X11Monitor* display = RecordingContentFilters::listedDisplay(*content, displayID);
            if (!display)
                return recorder->finishTargetStart(completion, std::make_exception_ptr(RecordingError::recordingFailedLocalizing("Display not found")));
            const bool isMain = display->outputID == mainDisplayID(content->displays);
            const std::string name = displayName.value_or(defaultDisplayName(isMain, displayID));
            recorder->writeCaptureTarget(recorder->m_filters->makeDisplayCaptureFilter(*display, *content));
            recorder->m_captureTarget.setPendingRecordingTargetDisplayID(displayID);
            recorder->startRecording(false, recordsKeystrokesOverride,
                [weakRecorder, name, completion = std::move(completion)](std::optional<std::filesystem::path>, std::exception_ptr startError) {
                    auto recorder = weakRecorder.lock();
                    if (!recorder)
                        return;
                    if (!startError)
                        log().info("Started recording display: %s", { publicField("displayName", name) });
                    recorder->finishTargetStart(completion, startError);
                });
        });
}

void ScreenRecorder::startRecordingWindowByID(WindowID windowID, std::optional<WindowCaptureCrop> crop, std::optional<bool> recordsKeystrokesOverride,
    TargetCompletion completion)
{
    assertOnMainThread();
    m_captureAccess->fetchShareableContentForVisibleTarget([windowID](const X11ShareableContent& content) { return listedWindow(content, windowID) != nullptr; }, {},
        [weakRecorder = weak_from_this(), windowID, crop = std::move(crop), recordsKeystrokesOverride, completion = std::move(completion)](
            std::optional<X11ShareableContent> content, std::exception_ptr error) mutable {
            auto recorder = weakRecorder.lock();
            if (!recorder || recorder->refusesTargetWhileBusy(completion))
                return;
            if (!content)
                return recorder->finishTargetStart(completion, recorder->shareableContentFailure(error));
            const auto window = CaptureWindowProbe::capturedWindow(windowID, content->windows);
            if (!window || !recorder->containsLiveWindow(windowID, *content))
                return recorder->finishTargetStart(completion, std::make_exception_ptr(RecordingError::recordingFailedLocalizing("Window not found")));
            std::pair<CaptureContentFilter, std::optional<Rect>> built;
            try {
                built = recorder->m_filters->buildFilterForWindow(*window, crop);
            } catch (...) {
                return recorder->finishTargetStart(completion, std::current_exception());
            }
            recorder->writeCaptureTarget(std::move(built.first));
            auto& target = recorder->m_captureTarget;
            target.nameWindow(built.second, windowID, window->app, window->title);
            target.setPendingRecordingTargetDisplayID(recorder->m_displays->resolveDisplayID(target.contentFilter()->contentRect));
            // A window filter is never rebuilt; the flag only matters to display filters.
            recorder->startRecording(true, recordsKeystrokesOverride,
                [weakRecorder, windowID, completion = std::move(completion)](std::optional<std::filesystem::path>, std::exception_ptr startError) {
                    auto recorder = weakRecorder.lock();
                    if (!recorder)
                        return;
                    if (!startError)
                        log().info("Started recording window by ID: %u", { publicField("windowID", std::int64_t { windowID }) });
                    recorder->finishTargetStart(completion, startError);
                });
        });
}

bool ScreenRecorder::desktopChoosesWindows() const
{
    return m_captureAccess->desktopChoosesWindows();
}

void ScreenRecorder::startRecordingWindowChosenByDesktop(std::optional<bool> recordsKeystrokesOverride, TargetCompletion completion)
{
    assertOnMainThread();
    m_captureAccess->chooseScreenCastWindow([weakRecorder = weak_from_this(), recordsKeystrokesOverride, completion = std::move(completion)](
                                                std::optional<std::pair<int, int>> size, std::exception_ptr error) mutable {
        auto recorder = weakRecorder.lock();
        if (!recorder || recorder->refusesTargetWhileBusy(completion))
            return;
        if (error)
            return recorder->finishTargetStart(completion, error);
        // The desktop tells neither where the window is nor which X window it is, only its size: the
        // movie takes that size, and the cast that follows brings the chosen window's pictures.
        CaptureContentFilter filter;
        filter.style = CaptureContentFilter::Style::window;
        if (size && size->first > 0 && size->second > 0) {
            filter.contentRect = { 0, 0, static_cast<double>(size->first), static_cast<double>(size->second) };
        } else if (const auto main = ScreenCoordinateHelpers::mainScreen(recorder->m_displays->screens())) {
            filter.contentRect = { 0, 0, main->frame.width * main->backingScaleFactor, main->frame.height * main->backingScaleFactor };
        }
        recorder->writeCaptureTarget(filter);
        recorder->m_captureTarget.nameWindow(std::nullopt, 0, std::nullopt, std::nullopt);
        recorder->m_captureTarget.setPendingRecordingTargetDisplayID(recorder->m_displays->resolveDisplayID(filter.contentRect));
        recorder->startRecording(true, recordsKeystrokesOverride,
            [weakRecorder, completion = std::move(completion)](std::optional<std::filesystem::path>, std::exception_ptr startError) {
                auto recorder = weakRecorder.lock();
                if (!recorder)
                    return;
                if (!startError)
                    log().info("Started recording the window the desktop's dialog chose");
                recorder->finishTargetStart(completion, startError);
            });
    });
}

bool ScreenRecorder::containsLiveWindow(WindowID windowID, const X11ShareableContent& content) const
{
    const nlohmann::json* window = listedWindow(content, windowID);
    if (!window)
        return false;
    const auto listedPID = RecordingContentFilters::windowOwnerPID(*window);
    if (!listedPID) {
        log().error("containsLiveWindow: owningApplication missing for window %u; skipping PID verification",
            { publicField("windowID", std::int64_t { windowID }) });
        return true;
    }
    // The server's own record of the client, not what the window says of itself.
    if (const auto livePID = m_liveWindowOwner(windowID)) {
        if (*livePID == *listedPID)
            return true;
        log().error("containsLiveWindow: window %u owner PID mismatch (live=%ld sc=%d)",
            { publicField("windowID", std::int64_t { windowID }), publicField("live", *livePID), publicField("sc", *listedPID) });
        return false;
    }
    log().error("containsLiveWindow: window %u is no longer present in CGWindowList", { publicField("windowID", std::int64_t { windowID }) });
    return false;
}

void ScreenRecorder::showAreaPicker()
{
    assertOnMainThread();
    m_picker->isPickerActive().set(false);
    needsAreaSelection.set(true);
    log().info("Area picker presented (direct area selection)");
}

void ScreenRecorder::startAreaRecording(const Rect& rect, std::optional<DisplayID> preferredDisplayID, bool refreshDisplayFilterBeforeStart,
    std::optional<bool> recordsKeystrokesOverride, TargetCompletion completion)
{
    assertOnMainThread();
    if (refusesTargetWhileBusy(completion))
        return;
    auto failArea = [weakRecorder = weak_from_this(), completion](std::exception_ptr error) {
        if (auto recorder = weakRecorder.lock()) {
            recorder->clearAreaTarget();
            recorder->finishTargetStart(completion, error);
        }
    };
    // An area from automation is refused before anything is created when no frame could hold it.
    const bool finite = std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height);
    if (!finite)
        return failArea(std::make_exception_ptr(RecordingError::recordingFailedLocalizing(invalidAreaText)));
    if (const auto resolved = ScreenCoordinateHelpers::resolvedAreaCaptureRect(rect, preferredDisplayID, m_displays->screens())) {
        const Rect aligned = resolved->geometry.alignedCocoaRect.standardized();
        const auto desktop = desktopBounds();
        if (desktop && (aligned.width > desktop->width || aligned.height > desktop->height))
            return failArea(std::make_exception_ptr(RecordingError::recordingFailedLocalizing(invalidAreaText)));
    }
    m_filters->buildFilterForArea(rect, preferredDisplayID,
        [weakRecorder = weak_from_this(), rect, refreshDisplayFilterBeforeStart, recordsKeystrokesOverride, completion, failArea](
            std::optional<RecordingContentFilters::AreaFilter> area, std::exception_ptr error) {
            auto recorder = weakRecorder.lock();
            if (!recorder || recorder->refusesTargetWhileBusy(completion))
                return;
            if (!area)
                return failArea(error);
            recorder->writeCaptureTarget(std::move(area->filter));
            recorder->m_captureTarget.nameArea(area->sourceRect, area->alignedRect);
            recorder->activeAreaRect.set(area->alignedRect);
            recorder->needsAreaSelection.set(false);
            const Point centre { area->alignedRect.midX(), area->alignedRect.midY() };
            recorder->m_captureTarget.setPendingRecordingTargetDisplayID(
                ScreenCoordinateHelpers::displayID(ScreenCoordinateHelpers::screenContaining(centre, recorder->m_displays->screens())));
            log().info("startAreaRecording selectedRect(NS)=%{private}s alignedRect(NS)=%{private}s sourceRect(local)=%{private}s",
                { privateField("selectedRect", rectDescription(rect)), privateField("alignedRect", rectDescription(area->alignedRect)),
                    privateField("sourceRect", rectDescription(area->sourceRect)) });
            recorder->startRecording(refreshDisplayFilterBeforeStart, recordsKeystrokesOverride,
                [weakRecorder, completion, failArea](std::optional<std::filesystem::path>, std::exception_ptr startError) {
                    if (startError)
                        return failArea(startError);
                    if (auto recorder = weakRecorder.lock())
                        recorder->finishTargetStart(completion, nullptr);
                });
        });
}

void ScreenRecorder::cancelAreaSelection()
{
    assertOnMainThread();
    clearAreaTarget();
    if (resetCursorToArrow)
        resetCursorToArrow();
}

void ScreenRecorder::writeCaptureTarget(std::optional<CaptureContentFilter> filter)
{
    m_captureTarget.write(std::move(filter));
    hasContentFilter.set(m_captureTarget.contentFilter().has_value());
}

void ScreenRecorder::clearAreaTarget()
{
    writeCaptureTarget(std::nullopt);
    activeAreaRect.set(std::nullopt);
    needsAreaSelection.set(false);
}

bool ScreenRecorder::refusesTargetWhileBusy(const TargetCompletion& completion)
{
    if (!isRecording.get() && !m_startInFlight)
        return false;
    completion(std::make_exception_ptr(RecordingError::alreadyRecording()));
    return true;
}

void ScreenRecorder::finishTargetStart(const TargetCompletion& completion, std::exception_ptr error)
{
    transitionLifecycle(ScreenRecordingLifecycle::Event::endPreparing());
    completion(error);
}

std::exception_ptr ScreenRecorder::shareableContentFailure(std::exception_ptr error) const
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& typed) {
        if (CapturePermissionService::isScreenCapturePermissionDenied(typed))
            return std::make_exception_ptr(RecordingError::permissionDenied());
    } catch (...) {
    }
    return error;
}

std::optional<Rect> ScreenRecorder::desktopBounds() const
{
    const auto screens = m_displays->screens();
    if (screens.empty())
        return std::nullopt;
    return ScreenCoordinateHelpers::desktopFrameInGlobalNS(screens);
}

}
