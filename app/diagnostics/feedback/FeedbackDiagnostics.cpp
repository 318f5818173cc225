#include "app/diagnostics/feedback/FeedbackDiagnostics.h"

namespace kestrovane {

FeedbackDiagnostics FeedbackDiagnostics::current(const Sources& sources)
{
    return current(SupportContact::Details::current(), sources);
}

FeedbackDiagnostics FeedbackDiagnostics::current(const SupportContact::Details& details, const Sources& sources)
{
    return FeedbackDiagnostics {
        .appVersion = details.appVersion,
        .buildNumber = details.buildNumber,
        .channel = details.channel,
        .macOSVersion = details.macOSVersion,
        .screenRecording = text(sources.screenRecording ? sources.screenRecording() : ScreenRecording::notDetermined),
        .microphone = text(sources.microphone ? sources.microphone() : DeviceAccess::unavailable),
        .accessibility = accessibilityText(sources.isAccessibilityTrusted && sources.isAccessibilityTrusted()),
    };
}

std::string FeedbackDiagnostics::summary() const
{
    return "App: " + appVersion + " (" + buildNumber + ")\nChannel: " + channel + "\nOS: " + macOSVersion + "\nScreen Recording: " + screenRecording
        + "\nMicrophone: " + microphone + "\nAccessibility: " + accessibility;
}

const char* FeedbackDiagnostics::text(ScreenRecording status)
{
    switch (status) {
    case ScreenRecording::notDetermined:
        return "not determined";
    case ScreenRecording::granted:
        return "granted";
    case ScreenRecording::denied:
        return "denied";
    }
    return "not determined";
}

const char* FeedbackDiagnostics::text(DeviceAccess access)
{
    switch (access) {
    case DeviceAccess::granted:
        return "granted";
    case DeviceAccess::denied:
        return "denied";
    case DeviceAccess::unavailable:
        return "unknown";
    }
    return "unknown";
}

}
