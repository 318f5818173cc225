#pragma once

#include "app/diagnostics/feedback/SupportContact.h"
#include "platform/audio/DeviceAccess.h"

#include <functional>
#include <string>

namespace kestrovane {

// The app and system details a feedback report carries when the user leaves "Include app details" on,
// taken once as the feedback window opens: versions, channel, system and three permissions as text.
struct FeedbackDiagnostics {
    // What the screen recorder knows of the screen permission.
    enum class ScreenRecording { notDetermined, granted, denied };

    // Where the permissions are read; an unset one reads as not known (screen: not determined,
    // microphone: unknown, input: denied).
    struct Sources {
        std::function<ScreenRecording()> screenRecording;
        std::function<DeviceAccess()> microphone;
        std::function<bool()> isAccessibilityTrusted;
    };

    std::string appVersion;
    std::string buildNumber;
    std::string channel;
    std::string macOSVersion;
    std::string screenRecording;
    std::string microphone;
    std::string accessibility;

    bool operator==(const FeedbackDiagnostics&) const = default;

    static FeedbackDiagnostics current(const Sources&);
    static FeedbackDiagnostics current(const SupportContact::Details&, const Sources&);

    // "App: …", "Channel: …", "OS: …", "Screen Recording: …", "Microphone: …", "Accessibility: …",
    // joined by line feeds, values as they are.
    std::string summary() const;
    // The first four fields, as the support mail takes them.
    SupportContact::Details details() const { return { appVersion, buildNumber, channel, macOSVersion }; }

    static const char* text(ScreenRecording);
    // "granted", "denied", and "unknown" when no sound server answers.
    static const char* text(DeviceAccess);
    static const char* accessibilityText(bool trusted) { return trusted ? "granted" : "denied"; }
};

}
