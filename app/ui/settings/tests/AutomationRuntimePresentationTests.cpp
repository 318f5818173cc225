#include "app/ui/settings/AutomationRuntimePresentation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrovane::AutomationRuntimePresentation {
namespace {

using Kind = AutomationServerRuntimeState::Kind;
using Failure = AutomationServerRuntimeFailure;
using DS::Colors::System;

constexpr const char* retryConnection = "Kestrovane couldn\u2019t start the Automation connection. Turn Automation off and on to retry.";
constexpr const char* retryFolder = "Kestrovane couldn\u2019t secure its Automation folder. Turn Automation off and on to retry.";

struct Case {
    const char* name;
    AutomationServerRuntimeState state;
    std::string title;
    System tint;
    std::optional<std::string> detail;
    std::optional<Notice> notice;
};

TEST(AutomationRuntimePresentation, EveryStateAndFailureHasItsTitleTintDetailAndNotice)
{
    const Notice waiting { "exclamationmark.triangle.fill", DS::Tone::warning };
    const Notice failed { "exclamationmark.circle.fill", DS::Tone::danger };
    const auto failure = [&](const char* name, Failure why, const char* detail) {
        return Case { name, AutomationServerRuntimeState::failed(why), "Couldn\u2019t start", System::red, detail, failed };
    };
    const std::vector<Case> cases {
        { "disabled", AutomationServerRuntimeState::of(Kind::disabled), "Off", System::tertiaryLabel, std::nullopt, std::nullopt },
        { "starting", AutomationServerRuntimeState::of(Kind::starting), "Starting\u2026", System::secondaryLabel, std::nullopt, std::nullopt },
        { "waiting for recovery", AutomationServerRuntimeState::of(Kind::waitingForRecovery), "Waiting\u2026", System::orange,
            "Automation will start automatically after Kestrovane finishes checking recovered work.", waiting },
        { "waiting for the endpoint", AutomationServerRuntimeState::of(Kind::waitingForEndpoint), "Waiting\u2026", System::orange,
            "Another Kestrovane build is using the Automation connection. This build will start when it is free.", waiting },
        { "listening", AutomationServerRuntimeState::of(Kind::listening), "Ready", System::secondaryLabel, std::nullopt, std::nullopt },
        failure("shared recovery unavailable", Failure::sharedRecoveryUnavailable,
            "Automation couldn\u2019t start because Kestrovane couldn\u2019t safely access recovered work. Quit other copies of Kestrovane, then "
            "reopen the app."),
        failure("unsafe support folder", Failure::unsafeSupportDirectory, retryFolder),
        failure("support folder of another owner", Failure::wrongSupportDirectoryOwner, retryFolder),
        failure("support folder not prepared", Failure::supportDirectoryPreparationFailed, retryFolder),
        failure("unsafe lock file", Failure::unsafeLockFile, "The Automation lock file is not safe to use. Turn Automation off and on to retry."),
        failure("lock unavailable", Failure::lockUnavailable, "Kestrovane couldn\u2019t lock the Automation connection. Turn Automation off and on to retry."),
        failure("unsafe endpoint", Failure::unsafeEndpoint, "Something else is using the Automation socket path. Turn Automation off and on to retry."),
        failure("endpoint not inspected", Failure::endpointInspectionFailed,
            "Kestrovane couldn\u2019t inspect the Automation socket. Turn Automation off and on to retry."),
        failure("socket path too long", Failure::socketPathTooLong, "The Automation socket path is too long. Turn Automation off and on to retry."),
        failure("socket not created", Failure::socketCreationFailed, retryConnection),
        failure("endpoint identity", Failure::endpointIdentityFailed, retryConnection),
        failure("socket permission", Failure::socketPermissionFailed, retryConnection),
        failure("socket not bound", Failure::socketBindingFailed, retryConnection),
        failure("socket not listening", Failure::socketListeningFailed, retryConnection),
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(automationRuntimeTitle(testCase.state), testCase.title);
        EXPECT_EQ(automationRuntimeTint(testCase.state), testCase.tint);
        EXPECT_EQ(automationRuntimeDetail(testCase.state), testCase.detail);
        EXPECT_EQ(automationRuntimeNotice(testCase.state), testCase.notice);
    }
}

}
}
