#pragma once

#include "app/capture/permissions/CapturePermissionService.h"
#include "platform/capture/ScreenCastGrant.h"
#include "platform/signal/PublishedProperty.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrovane {

class MainExecutor;
class WorkerPool;

enum class ScreenCapturePermissionStatus { notDetermined, granted, denied };

// What the recorder may read of the screen and whether it may hear the microphone: the listings of
// shareable content and what each teaches about the permission, the permission refresh that callers
// started together share, and the microphone request. The answers are written to the recorder's
// published status and microphone switch. Confined to the main executor and held by a shared pointer:
// background work holds it weakly and delivers nothing once it is gone. Each completion runs once, on
// the main thread, with the content or the error.
class ScreenCaptureAccess : public std::enable_shared_from_this<ScreenCaptureAccess> {
public:
    using PermissionStatus = ScreenCapturePermissionStatus;
    using ShareableContentCompletion = std::function<void(std::optional<X11ShareableContent>, std::exception_ptr)>;
    using ShareableContentTest = std::function<bool(const X11ShareableContent&)>;

    // What the access reads and where it writes what it learns.
    struct Edges {
        MainExecutor& mainExecutor;
        WorkerPool& workerPool;
        CapturePermissionService::ContentRequest shareableContentRequest;
        CapturePermissionService::AccessProbe microphoneAccessProbe;
        PublishedProperty<PermissionStatus>& permissionStatus;
        PublishedProperty<bool>& capturesMicrophone;
        // What a readable screen says of the permission: granted, where nothing asks the user (X11); on
        // a Wayland desktop the portal's last answer, as the screen cast's dialog asks only at a start.
        std::function<PermissionStatus()> readableScreenStatus = {};
        // On a Wayland desktop: whether its portal offers screen casts, and the portal's dialog asked
        // without casting (blocking, throwing as ScreenCastGrant::ask). Both unset on X11, where nothing asks
        // the user and a request is a fresh probe.
        std::function<std::optional<ScreenCastOffer>()> screenCastOffer = {};
        std::function<void()> askScreenCast = {};
        // Where the portal offers none: why, asked as the offer is (blocking). Unset reads as no portal.
        std::function<ScreenCastAbsence()> screenCastAbsence = {};
        // The desktop as XDG_CURRENT_DESKTOP names it: the notice of a portal without screen casts names
        // the backend package it needs where that is known.
        std::string currentDesktop = {};
        // On a Wayland desktop: its portal's window dialog, always shown (blocking,
        // throwing as ScreenCastGrant::chooseWindow); the chosen window's size in pixels where the portal
        // gives it. Unset on X11, where our own picker chooses.
        std::function<std::optional<std::pair<int, int>>()> chooseScreenCastWindow = {};
        // Where the recorder says that this desktop cannot let the screen be captured at all, that its
        // portal casts no single window, and that no screenshot can be taken either (the same sentence
        // as the first, which says so).
        PublishedProperty<std::optional<std::string>>* unavailableNotice = nullptr;
        PublishedProperty<std::optional<std::string>>* windowUnavailableNotice = nullptr;
        PublishedProperty<std::optional<std::string>>* screenshotUnavailableNotice = nullptr;
    };

    static constexpr const char* noWindowCastNotice = "This desktop\u2019s screen sharing portal can\u2019t share a single window: choose Screen or Area instead.";

    // Why the screen cannot be captured here: no portal on the session bus (so no screenshots either), or
    // a portal without screen casts, and without screenshots too, whose backend package is named where
    // the desktop's is known.
    static constexpr const char* noPortalNotice = "No xdg-desktop-portal answers on this desktop\u2019s session bus: install xdg-desktop-portal "
                                                  "and your desktop\u2019s portal backend, then reopen Kestrovane to record the screen or take screenshots.";
    static constexpr const char* noScreenCastNotice
        = "This desktop\u2019s xdg-desktop-portal offers no screen sharing: install %@, then reopen Kestrovane to record the screen.";
    static constexpr const char* noScreenCastUnknownBackendNotice
        = "This desktop\u2019s xdg-desktop-portal offers no screen sharing: install your desktop\u2019s portal backend, then reopen Kestrovane to record the screen.";
    static constexpr const char* noScreenCastNorScreenshotNotice
        = "This desktop\u2019s xdg-desktop-portal offers neither screen sharing nor screenshots: install %@, then reopen Kestrovane to record the "
          "screen or take screenshots.";
    static constexpr const char* noScreenCastNorScreenshotUnknownBackendNotice
        = "This desktop\u2019s xdg-desktop-portal offers neither screen sharing nor screenshots: install your desktop\u2019s portal backend, then "
          "reopen Kestrovane to record the screen or take screenshots.";
    // The notice for the absence, in the user's language.
    static std::string unavailableNoticeText(ScreenCastAbsence, std::string_view currentDesktop);
    static std::shared_ptr<ScreenCaptureAccess> make(Edges);
    ScreenCaptureAccess(const ScreenCaptureAccess&) = delete;
    ScreenCaptureAccess& operator=(const ScreenCaptureAccess&) = delete;

    // Logged; a success means the screen can be read, a refusal sets `denied`, and every error is
    // passed on. A stop requested before the read begins ends it with a CancellationError.
    void fetchShareableContent(bool excludingDesktopWindows, bool onScreenWindowsOnly, std::stop_token, ShareableContentCompletion);
    // On-screen windows first; one complete listing when that lacks the target or fails for another
    // reason than cancellation or refusal.
    void fetchShareableContentForVisibleTarget(ShareableContentTest containsTarget, std::stop_token, ShareableContentCompletion);
    // Callers that arrive while a refresh runs wait for it instead of starting another probe.
    void refreshPermissionStatus(std::function<void()> completion);
    // Whether a request shows the desktop's dialog rather than probing again.
    bool asksTheDesktop() const { return bool(m_edges.askScreenCast); }
    // Shows the portal's dialog (a kept restore token may answer for it) and publishes the answer: granted,
    // denied for a refusal, the notice where the desktop offers no screen casts; any other failure is
    // logged and leaves the status to the portal's last answer. Callers that arrive while the dialog is up
    // wait for it. Where nothing asks the user, a refresh.
    void requestScreenCapture(std::function<void()> completion);
    // Whether the desktop's own dialog chooses the window to capture rather than our picker.
    bool desktopChoosesWindows() const { return bool(m_edges.chooseScreenCastWindow); }
    using WindowChoiceCompletion = std::function<void(std::optional<std::pair<int, int>> size, std::exception_ptr)>;
    // Shows the desktop's window dialog and publishes its answer as a request does; the completion gets
    // the chosen window's size (none where the portal gives none) or the dialog's error. Where the desktop
    // does not choose windows, an invalidParameter CaptureStreamError.
    void chooseScreenCastWindow(WindowChoiceCompletion);
    // Microphone capture stays on only when access is granted.
    void requestMicrophoneAccessIfNeeded(std::function<void(MicrophonePermissionResult)> completion);

private:
    explicit ScreenCaptureAccess(Edges);
    void checkPermission(std::function<void()> completion);
    void checkScreenCastPortal(std::function<void()> completion);
    void publishScreenCastAnswer(const std::exception_ptr& error, std::optional<ScreenCastAbsence>);
    void setUnavailableNotice(std::optional<ScreenCastAbsence>);
    // For an error that says the desktop offers no screen casts, why; none for any other. On the worker pool.
    static std::optional<ScreenCastAbsence> absenceOf(const std::exception_ptr&, const std::function<ScreenCastAbsence()>&);
    void setWindowUnavailableNotice(bool unavailable);
    void finishPermissionRefresh();
    // Runs the blocking work on the worker pool and hands its result to the main thread while the
    // access lives.
    template<typename Result>
    void runInBackground(std::function<Result()> work, std::function<void(ScreenCaptureAccess&, Result)> deliver);
    void assertOnMainThread() const;
    PermissionStatus readableScreenStatus() const;

    Edges m_edges;
    bool m_isCheckingPermission = false;
    // Present while a refresh runs: the completions of the callers waiting for it.
    std::optional<std::vector<std::function<void()>>> m_permissionRefreshTask;
    // Present while the portal's dialog is up: the completions of the callers waiting for its answer.
    std::optional<std::vector<std::function<void()>>> m_screenCastRequest;
};

}
