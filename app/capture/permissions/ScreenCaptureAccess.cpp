#include "app/capture/permissions/ScreenCaptureAccess.h"

#include "app/capture/log/RecorderLog.h"
#include "platform/capture/X11ShareableContent.h"

#include "platform/capture/CaptureStreamError.h"
#include "platform/error/CancellationError.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/log/Log.h"
#include "platform/text/FixedPointText.h"
#include "platform/text/Localizer.h"

#include <cassert>

namespace kestrovane {

namespace {

// The recorder's category: these lines are the recorder's own.

const char* boolText(bool value)
{
    return value ? "true" : "false";
}

std::string flagsText(bool excludingDesktopWindows, bool onScreenWindowsOnly)
{
    return std::string("excludingDesktopWindows=") + boolText(excludingDesktopWindows) + " onScreenWindowsOnly=" + boolText(onScreenWindowsOnly);
}

}

std::shared_ptr<ScreenCaptureAccess> ScreenCaptureAccess::make(Edges edges)
{
    return std::shared_ptr<ScreenCaptureAccess>(new ScreenCaptureAccess(std::move(edges)));
}

ScreenCaptureAccess::ScreenCaptureAccess(Edges edges)
    : m_edges(std::move(edges))
{
}

void ScreenCaptureAccess::assertOnMainThread() const
{
    assert(m_edges.mainExecutor.isCurrent() && "ScreenCaptureAccess is confined to the main thread");
}

template<typename Result>
void ScreenCaptureAccess::runInBackground(std::function<Result()> work, std::function<void(ScreenCaptureAccess&, Result)> deliver)
{
    std::weak_ptr<ScreenCaptureAccess> weakAccess = weak_from_this();
    MainExecutor* mainExecutor = &m_edges.mainExecutor;
    m_edges.workerPool.submit([weakAccess, mainExecutor, work = std::move(work), deliver = std::move(deliver)]() mutable {
        auto result = std::make_shared<Result>(work());
        mainExecutor->post([weakAccess, result, deliver = std::move(deliver)] {
            if (auto access = weakAccess.lock())
                deliver(*access, std::move(*result));
        });
    });
}

void ScreenCaptureAccess::fetchShareableContent(bool excludingDesktopWindows, bool onScreenWindowsOnly, std::stop_token stop,
    ShareableContentCompletion completion)
{
    assertOnMainThread();
    struct Outcome {
        std::optional<X11ShareableContent> content;
        std::exception_ptr error;
    };
    const double start = m_edges.mainExecutor.clock().hostNow();
    auto read = [request = m_edges.shareableContentRequest, excludingDesktopWindows, onScreenWindowsOnly, stop] {
        try {
            CancellationError::throwIfRequested(stop);
            return Outcome { request(excludingDesktopWindows, onScreenWindowsOnly), nullptr };
        } catch (...) {
            return Outcome { std::nullopt, std::current_exception() };
        }
    };
    auto deliver = [start, excludingDesktopWindows, onScreenWindowsOnly, completion = std::move(completion)](ScreenCaptureAccess& access, Outcome outcome) {
        const std::string elapsed = fixedPointText((access.m_edges.mainExecutor.clock().hostNow() - start) * 1000, 2) + "ms";
        const std::string flags = flagsText(excludingDesktopWindows, onScreenWindowsOnly);
        if (outcome.content) {
            recorderLog().info("Display and window listing succeeded " + flags + " displays=" + std::to_string(outcome.content->displays.size())
                + " windows=" + std::to_string(outcome.content->windows.size()) + " elapsed=" + elapsed);
            access.m_edges.permissionStatus.set(access.readableScreenStatus());
            completion(std::move(outcome.content), nullptr);
            return;
        }
        const bool denied = CapturePermissionService::isScreenCapturePermissionDenied(outcome.error);
        recorderLog().error("Display and window listing failed " + flags + " permissionDenied=" + boolText(denied) + " elapsed=" + elapsed + " error=%{private}s",
            { privateField("error", errorDescription(outcome.error)) });
        if (denied)
            access.m_edges.permissionStatus.set(PermissionStatus::denied);
        completion(std::nullopt, outcome.error);
    };
    runInBackground<Outcome>(std::move(read), std::move(deliver));
}

void ScreenCaptureAccess::fetchShareableContentForVisibleTarget(ShareableContentTest containsTarget, std::stop_token stop,
    ShareableContentCompletion completion)
{
    fetchShareableContent(false, true, stop,
        [weakAccess = weak_from_this(), containsTarget = std::move(containsTarget), stop, completion = std::move(completion)](
            std::optional<X11ShareableContent> content, std::exception_ptr error) mutable {
            auto access = weakAccess.lock();
            if (!access)
                return;
            if (content) {
                if (containsTarget(*content)) {
                    completion(std::move(content), nullptr);
                    return;
                }
                recorderLog().info("The listing of visible windows omitted the requested target; retrying complete enumeration");
            } else {
                if (stop.stop_requested() || CancellationError::isCancellation(error) || CapturePermissionService::isScreenCapturePermissionDenied(error)) {
                    completion(std::nullopt, error);
                    return;
                }
                recorderLog().error("The listing of visible windows failed; retrying complete enumeration");
            }
            // The complete listing is returned as it is: the caller looks its target up again.
            access->fetchShareableContent(false, false, stop, std::move(completion));
        });
}

void ScreenCaptureAccess::refreshPermissionStatus(std::function<void()> completion)
{
    assertOnMainThread();
    if (m_permissionRefreshTask) {
        m_permissionRefreshTask->push_back(std::move(completion));
        return;
    }
    m_permissionRefreshTask.emplace().push_back(std::move(completion));
    checkPermission([weakAccess = weak_from_this()] {
        if (auto access = weakAccess.lock())
            access->finishPermissionRefresh();
    });
}

ScreenCaptureAccess::PermissionStatus ScreenCaptureAccess::readableScreenStatus() const
{
    return m_edges.readableScreenStatus ? m_edges.readableScreenStatus() : PermissionStatus::granted;
}

void ScreenCaptureAccess::finishPermissionRefresh()
{
    auto waiting = std::move(*m_permissionRefreshTask);
    m_permissionRefreshTask.reset();
    for (auto& completion : waiting) {
        if (completion)
            completion();
    }
}

void ScreenCaptureAccess::checkPermission(std::function<void()> completion)
{
    if (m_isCheckingPermission) {
        completion();
        return;
    }
    m_isCheckingPermission = true;
    if (m_edges.screenCastOffer) {
        // The X server of a Wayland desktop (XWayland) shows none of its screen: only the portal can say.
        checkScreenCastPortal(std::move(completion));
        return;
    }
    auto probe = [request = m_edges.shareableContentRequest] { return CapturePermissionService::probeScreenCapturePermission(request); };
    auto deliver = [completion = std::move(completion)](ScreenCaptureAccess& access, ScreenCapturePermissionProbeResult result) {
        using Kind = ScreenCapturePermissionProbeResult::Kind;
        switch (result.kind) {
        case Kind::granted:
            access.m_edges.permissionStatus.set(access.readableScreenStatus());
            recorderLog().info("Screen recording permission: granted");
            break;
        case Kind::denied:
            access.m_edges.permissionStatus.set(PermissionStatus::denied);
            recorderLog().info("Screen recording permission: denied");
            break;
        case Kind::failed:
            // Only a refusal says the screen is closed to us; any other failure leaves capture to try.
            access.m_edges.permissionStatus.set(access.readableScreenStatus());
            recorderLog().error("Permission check non-permission error: %{private}s", { privateField("error", errorDescription(result.error)) });
            break;
        }
        access.m_isCheckingPermission = false;
        completion();
    };
    runInBackground<ScreenCapturePermissionProbeResult>(std::move(probe), std::move(deliver));
}

std::optional<ScreenCastAbsence> ScreenCaptureAccess::absenceOf(const std::exception_ptr& error, const std::function<ScreenCastAbsence()>& absence)
{
    if (captureErrorNumber(error) != CaptureStreamError::displayUnavailable)
        return std::nullopt;
    return absence ? absence() : ScreenCastAbsence::noPortal;
}

void ScreenCaptureAccess::checkScreenCastPortal(std::function<void()> completion)
{
    struct Reading {
        std::optional<ScreenCastOffer> offer;
        std::optional<ScreenCastAbsence> absence;
    };
    auto read = [offer = m_edges.screenCastOffer, absence = m_edges.screenCastAbsence]() -> Reading {
        auto offered = offer();
        if (offered)
            return { offered, std::nullopt };
        return { std::nullopt, absence ? absence() : ScreenCastAbsence::noPortal };
    };
    auto deliver = [completion = std::move(completion)](ScreenCaptureAccess& access, Reading reading) {
        const auto& offer = reading.offer;
        const bool offered = offer.has_value();
        access.setUnavailableNotice(reading.absence);
        access.setWindowUnavailableNotice(offered && !offer->windows);
        access.m_edges.permissionStatus.set(offered ? access.readableScreenStatus() : PermissionStatus::notDetermined);
        if (offered)
            recorderLog().info("Screen recording permission follows the desktop portal's last answer");
        else
            recorderLog().error("This desktop offers no screen cast portal");
        access.m_isCheckingPermission = false;
        completion();
    };
    runInBackground<Reading>(std::move(read), std::move(deliver));
}

namespace {

void publishNotice(PublishedProperty<std::optional<std::string>>* property, std::optional<std::string> notice)
{
    if (property && property->get() != notice)
        property->set(std::move(notice));
}

}

std::string ScreenCaptureAccess::unavailableNoticeText(ScreenCastAbsence absence, std::string_view currentDesktop)
{
    const Localizer& localizer = Localizer::shared();
    if (absence == ScreenCastAbsence::noPortal)
        return localizer.localizedString(noPortalNotice);
    const bool screenshots = absence == ScreenCastAbsence::noScreenCast;
    if (const auto package = ScreenCastGrant::backendPackage(currentDesktop))
        return fillPlaceholders(localizer.localizedString(screenshots ? noScreenCastNotice : noScreenCastNorScreenshotNotice), { *package });
    return localizer.localizedString(screenshots ? noScreenCastUnknownBackendNotice : noScreenCastNorScreenshotUnknownBackendNotice);
}

void ScreenCaptureAccess::setUnavailableNotice(std::optional<ScreenCastAbsence> absence)
{
    const auto notice = absence ? std::optional(unavailableNoticeText(*absence, m_edges.currentDesktop)) : std::nullopt;
    publishNotice(m_edges.unavailableNotice, notice);
    publishNotice(m_edges.screenshotUnavailableNotice, absence != ScreenCastAbsence::noScreenCast ? notice : std::nullopt);
}

void ScreenCaptureAccess::setWindowUnavailableNotice(bool unavailable)
{
    publishNotice(m_edges.windowUnavailableNotice, unavailable ? std::optional(Localizer::shared().localizedString(noWindowCastNotice)) : std::nullopt);
}

void ScreenCaptureAccess::requestScreenCapture(std::function<void()> completion)
{
    assertOnMainThread();
    if (!m_edges.askScreenCast) {
        refreshPermissionStatus(std::move(completion));
        return;
    }
    if (m_screenCastRequest) {
        m_screenCastRequest->push_back(std::move(completion));
        return;
    }
    m_screenCastRequest.emplace().push_back(std::move(completion));
    recorderLog().info("Asking the desktop portal for the screen");
    using Answer = std::pair<std::exception_ptr, std::optional<ScreenCastAbsence>>;
    auto ask = [ask = m_edges.askScreenCast, absence = m_edges.screenCastAbsence]() -> Answer {
        try {
            ask();
            return { nullptr, std::nullopt };
        } catch (...) {
            return { std::current_exception(), absenceOf(std::current_exception(), absence) };
        }
    };
    auto deliver = [](ScreenCaptureAccess& access, Answer answer) {
        access.publishScreenCastAnswer(answer.first, answer.second);
        auto waiting = std::move(*access.m_screenCastRequest);
        access.m_screenCastRequest.reset();
        for (auto& completion : waiting) {
            if (completion)
                completion();
        }
    };
    runInBackground<Answer>(std::move(ask), std::move(deliver));
}

void ScreenCaptureAccess::chooseScreenCastWindow(WindowChoiceCompletion completion)
{
    assertOnMainThread();
    if (!m_edges.chooseScreenCastWindow) {
        completion(std::nullopt, std::make_exception_ptr(captureError(CaptureStreamError::invalidParameter, "This desktop cannot cast a single window.")));
        return;
    }
    recorderLog().info("Asking the desktop portal for a window");
    struct Choice {
        std::optional<std::pair<int, int>> size;
        std::exception_ptr error;
        std::optional<ScreenCastAbsence> absence;
    };
    auto choose = [choose = m_edges.chooseScreenCastWindow, absence = m_edges.screenCastAbsence]() -> Choice {
        try {
            return { choose(), nullptr, std::nullopt };
        } catch (...) {
            return { std::nullopt, std::current_exception(), absenceOf(std::current_exception(), absence) };
        }
    };
    auto deliver = [completion = std::move(completion)](ScreenCaptureAccess& access, Choice choice) {
        access.publishScreenCastAnswer(choice.error, choice.absence);
        completion(choice.size, choice.error);
    };
    runInBackground<Choice>(std::move(choose), std::move(deliver));
}

void ScreenCaptureAccess::publishScreenCastAnswer(const std::exception_ptr& error, std::optional<ScreenCastAbsence> absence)
{
    if (!error) {
        setUnavailableNotice(std::nullopt);
        m_edges.permissionStatus.set(PermissionStatus::granted);
        recorderLog().info("Screen recording permission: granted by the desktop portal");
        return;
    }
    if (captureErrorNumber(error) == CaptureStreamError::displayUnavailable) {
        setUnavailableNotice(absence.value_or(ScreenCastAbsence::noPortal));
        m_edges.permissionStatus.set(PermissionStatus::notDetermined);
        recorderLog().error("This desktop offers no screen cast portal");
        return;
    }
    if (CapturePermissionService::isScreenCapturePermissionDenied(error)) {
        m_edges.permissionStatus.set(PermissionStatus::denied);
        recorderLog().info("Screen recording permission: refused in the desktop portal's dialog");
        return;
    }
    m_edges.permissionStatus.set(readableScreenStatus());
    recorderLog().error("The desktop portal could not ask for the screen: %{public}s", { publicField("error", errorDescription(error)) });
}

void ScreenCaptureAccess::requestMicrophoneAccessIfNeeded(std::function<void(MicrophonePermissionResult)> completion)
{
    assertOnMainThread();
    // Every system this runs on can capture a microphone through the sound server.
    auto request = [probe = m_edges.microphoneAccessProbe] { return CapturePermissionService::requestMicrophoneAccessIfNeeded(true, probe); };
    auto deliver = [completion = std::move(completion)](ScreenCaptureAccess& access, MicrophonePermissionResult result) {
        access.m_edges.capturesMicrophone.set(result == MicrophonePermissionResult::granted);
        if (completion)
            completion(result);
    };
    runInBackground<MicrophonePermissionResult>(std::move(request), std::move(deliver));
}

}
