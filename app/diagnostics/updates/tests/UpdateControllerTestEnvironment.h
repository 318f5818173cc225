#pragma once

#include "app/diagnostics/updates/UpdateControllerEnvironment.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/NotificationCenter.h"

#include <memory>
#include <string>

namespace kestrovane::test {

// A controller's environment over the test's executor: a running build "120" whose updater trusts
// the loopback server's certificate, an idle application whose install alerts answer their first
// button, and failures reported to the test.
inline UpdateControllerEnvironment loopbackControllerEnvironment(DistributionConfiguration::Channel channel, MainExecutor& executor,
    NotificationCenter& center, std::shared_ptr<UserDefaults> defaults, std::string certificate, std::string updatePublicKey,
    UpdateControllerEnvironment::FailureReport report)
{
    return {
        .channel = channel,
        .updaterConfiguration =
            [&executor, defaults, certificate, updatePublicKey] {
                AppcastUpdater::Configuration configuration { executor, defaults, "120", "https://built-in.example/feed.xml", updatePublicKey };
                configuration.http.trustedCertificates = certificate;
                return configuration;
            },
        .notificationCenter = center,
        .activityInProgress = [] { return false; },
        .executor = executor,
        .guidance = { .executor = &executor,
            .isModalWindowShowing = [] { return false; },
            .isRecordingLifecycleOccupied = [] { return false; },
            .isExportWriting = [] { return false; },
            .present = [](const AppInstallPresentationKind&) { return AppInstallPresentationKind::firstButtonResponse; },
            .openFolder = [](const Url&) {} },
        .reportFailure = std::move(report),
    };
}

}
