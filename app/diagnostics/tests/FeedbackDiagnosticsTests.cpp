#include "app/diagnostics/feedback/FeedbackDiagnostics.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrovane::test {
namespace {

using ScreenRecording = FeedbackDiagnostics::ScreenRecording;

TEST(FeedbackDiagnostics, EachPermissionStateReadsAsItsText)
{
    struct Case {
        const char* name;
        ScreenRecording screen;
        DeviceAccess microphone;
        bool trusted;
        const char* screenText;
        const char* microphoneText;
        const char* accessibilityText;
    };
    const std::vector<Case> cases {
        { "never asked", ScreenRecording::notDetermined, DeviceAccess::unavailable, false, "not determined", "unknown", "denied" },
        { "all granted", ScreenRecording::granted, DeviceAccess::granted, true, "granted", "granted", "granted" },
        { "refused", ScreenRecording::denied, DeviceAccess::denied, false, "denied", "denied", "denied" },
    };
    const SupportContact::Details details { "1.4.0", "212", "beta", "Debian GNU/Linux 12 (bookworm) (6.1.0)" };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const auto snapshot = FeedbackDiagnostics::current(details, {
                                                                        .screenRecording = [&] { return entry.screen; },
                                                                        .microphone = [&] { return entry.microphone; },
                                                                        .isAccessibilityTrusted = [&] { return entry.trusted; },
                                                                    });
        EXPECT_EQ(snapshot.screenRecording, entry.screenText);
        EXPECT_EQ(snapshot.microphone, entry.microphoneText);
        EXPECT_EQ(snapshot.accessibility, entry.accessibilityText);
        EXPECT_EQ(snapshot.details(), details);
    }
    const auto unbound = FeedbackDiagnostics::current(details, {});
    EXPECT_EQ(unbound.screenRecording, "not determined");
    EXPECT_EQ(unbound.microphone, "unknown");
    EXPECT_EQ(unbound.accessibility, "denied");
}

TEST(FeedbackDiagnostics, TheSummaryHasSixLinesWithoutATrailingLineFeed)
{
    const FeedbackDiagnostics snapshot { "unknown", "212", "production", "Linux (6.1)", "granted", "unknown", "denied" };
    EXPECT_EQ(snapshot.summary(),
        "App: unknown (212)\nChannel: production\nOS: Linux (6.1)\nScreen Recording: granted\nMicrophone: unknown\nAccessibility: denied");
    const FeedbackDiagnostics raw { "1\n2", "<b>", "beta", "", "granted", "granted", "granted" };
    EXPECT_EQ(raw.summary(), "App: 1\n2 (<b>)\nChannel: beta\nOS: \nScreen Recording: granted\nMicrophone: granted\nAccessibility: granted")
        << "values as they are";
}

}
}
