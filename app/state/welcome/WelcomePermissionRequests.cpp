#include "app/state/welcome/WelcomePermissionRequests.h"

namespace kestrovane {

namespace {

using Display = PermissionDisplayStatus;

}

WelcomePermissionRequests::WelcomePermissionRequests(Platform platform, const Localizer& localizer)
    : m_platform(std::move(platform))
    , m_localizer(localizer)
    , m_accessibility { m_platform.probe.accessibilityStatus() }
{
    if (m_platform.observeRecorderPermissionStatus)
        m_recorderStatusObservation = m_platform.observeRecorderPermissionStatus([this](RecorderStatus published) { syncPermissionState(published); });
}

std::optional<std::string> WelcomePermissionRequests::screenRecordingActionTitle() const
{
    // The desktop's dialog asks again after a refusal: there are no settings to send the user to.
    return actionTitle(m_screenRecording.displayStatus, m_platform.requestScreenCapture ? "Allow" : "Open Settings");
}

std::optional<std::string> WelcomePermissionRequests::accessibilityActionTitle() const
{
    return actionTitle(m_accessibility.displayStatus, m_accessibilityPromptRequested ? "Open Settings" : "Allow");
}

std::optional<std::string> WelcomePermissionRequests::actionTitle(PermissionDisplayStatus status, std::string_view notAllowedTitle) const
{
    switch (status) {
    case Display::notAllowed:
        return m_localizer.localizedString(notAllowedTitle);
    case Display::needsAccess:
        return m_localizer.localizedString("Allow");
    case Display::allowed:
    case Display::unavailable:
        break;
    }
    return std::nullopt;
}

bool WelcomePermissionRequests::bothAllowed() const
{
    return m_screenRecording.displayStatus == Display::allowed && m_accessibility.displayStatus == Display::allowed;
}

bool WelcomePermissionRequests::bothSettled() const
{
    const auto settled = [](Display status) { return status == Display::allowed || status == Display::unavailable; };
    return settled(m_screenRecording.displayStatus) && settled(m_accessibility.displayStatus);
}

std::optional<std::string> WelcomePermissionRequests::screenRecordingNote() const
{
    if (m_screenRecording.displayStatus == Display::notAllowed && m_platform.requestScreenCapture)
        return m_localizer.localizedString(ScreenRecordingPermissionStatus::refusedByTheDesktopNote);
    if (m_screenRecording.displayStatus != Display::unavailable || !m_platform.screenCaptureUnavailableReason)
        return std::nullopt;
    return m_platform.screenCaptureUnavailableReason();
}

std::optional<std::string> WelcomePermissionRequests::accessibilityNote() const
{
    if (!m_platform.probe.withholdsInput())
        return std::nullopt;
    return m_localizer.localizedString(inputWithheldNote);
}

void WelcomePermissionRequests::syncPermissionState()
{
    syncPermissionState(m_platform.recorderPermissionStatus ? m_platform.recorderPermissionStatus() : RecorderStatus::notDetermined);
}

void WelcomePermissionRequests::syncPermissionState(RecorderStatus recorder)
{
    if (m_platform.screenCaptureUnavailableReason && m_platform.screenCaptureUnavailableReason()) {
        m_screenRecording = { Display::unavailable, RecorderStatus::notDetermined };
    } else if (m_platform.probe.canCaptureScreen()) {
        m_screenRecording = { Display::allowed, RecorderStatus::granted };
    } else {
        switch (recorder) {
        case RecorderStatus::denied:
            m_screenRecording = { Display::notAllowed, RecorderStatus::denied };
            break;
        case RecorderStatus::granted:
            m_screenRecording = { Display::allowed, RecorderStatus::granted };
            break;
        case RecorderStatus::notDetermined:
            m_screenRecording = { Display::needsAccess, RecorderStatus::notDetermined };
            break;
        }
    }
    m_accessibility = { m_platform.probe.accessibilityStatus() };
    m_didChange.emit();
}

void WelcomePermissionRequests::requestScreenRecordingAccess()
{
    if (m_platform.requestScreenCapture) {
        // The answer takes effect at once: no relaunch note follows it.
        askTheDesktop([](WelcomePermissionRequests& requests) { requests.syncPermissionState(); });
        return;
    }
    m_screenRecordingFlowStarted = true;
    m_requiresScreenRecordingRelaunch = false;
    m_didChange.emit();
    if (m_screenRecording.displayStatus == Display::notAllowed) {
        openSystemSettings(screenCaptureSettingsPath);
        return;
    }
    // No X11 desktop asks the user for screen capture: the request is a fresh probe.
    refreshRecorderPermissionStatus([](WelcomePermissionRequests& requests) { requests.syncPermissionState(); });
}

void WelcomePermissionRequests::requestAccessibilityAccess()
{
    if (m_accessibility.displayStatus == Display::notAllowed && m_accessibilityPromptRequested) {
        openSystemSettings(accessibilitySettingsPath);
        return;
    }
    m_accessibilityPromptRequested = true;
    // Following the input needs no consent here, only an input layer the X server offers: probe again.
    syncPermissionState();
}

void WelcomePermissionRequests::openSystemSettings(std::string_view path)
{
    if (m_platform.openSystemSettings)
        m_platform.openSystemSettings(path);
}

void WelcomePermissionRequests::handleApplicationDidBecomeActive()
{
    if (!m_screenRecordingFlowStarted) {
        syncPermissionState();
        return;
    }
    refreshRecorderPermissionStatus([](WelcomePermissionRequests& requests) {
        requests.syncPermissionState();
        if (requests.m_screenRecording.displayStatus != Display::allowed)
            return;
        requests.m_requiresScreenRecordingRelaunch = true;
        requests.m_screenRecordingFlowStarted = false;
        requests.m_didChange.emit();
    });
}

void WelcomePermissionRequests::endScreenRecordingFlow()
{
    m_screenRecordingFlowStarted = false;
    m_didChange.emit();
}

std::function<void()> WelcomePermissionRequests::whileAlive(std::function<void(WelcomePermissionRequests&)> completion)
{
    return [this, alive = std::weak_ptr<int>(m_lifetime), completion = std::move(completion)] {
        if (alive.lock())
            completion(*this);
    };
}

void WelcomePermissionRequests::askTheDesktop(std::function<void(WelcomePermissionRequests&)> completion)
{
    m_platform.requestScreenCapture(whileAlive(std::move(completion)));
}

void WelcomePermissionRequests::refreshRecorderPermissionStatus(std::function<void(WelcomePermissionRequests&)> completion)
{
    auto then = whileAlive(std::move(completion));
    if (m_platform.refreshRecorderPermissionStatus)
        m_platform.refreshRecorderPermissionStatus(std::move(then));
    else
        then();
}

}
