#pragma once

#include "app/diagnostics/updates/AppcastUpdater.h"
#include "app/diagnostics/updates/UpdateInstallFlow.h"
#include "app/diagnostics/updates/UpdateReminderController.h"
#include "app/setup/AppInstallUpdateGuidance.h"
#include "app/storage/bundle/DistributionConfiguration.h"
#include "platform/diagnostics/HandledDiagnostics.h"

#include <exception>
#include <functional>
#include <memory>
#include <string_view>

namespace kestrovane {

class NotificationCenter;

// What an update controller is made with: the channel it decides by, how its updater and its reminder
// are set up, the guidance of user-started cycles, and where failed cycles are reported.
struct UpdateControllerEnvironment {
    using FailureReport = std::function<void(HandledDiagnostics::UpdaterOperation, std::string_view checkType, const std::exception_ptr&, bool captureMessage)>;

    DistributionConfiguration::Channel channel;
    // The updater's settings, asked for once the channel and the feed are known.
    std::function<AppcastUpdater::Configuration()> updaterConfiguration;
    NotificationCenter& notificationCenter;
    UpdateReminderController::ActivityCheck activityInProgress;
    MainExecutor& executor;
    AppInstallUpdateGuidance::Environment guidance;
    FailureReport reportFailure = HandledDiagnostics::updaterFailure;
    // The installing half, made with the controller's answers to it; unbound, updates are only found.
    std::function<std::unique_ptr<UpdateInstallFlow>(UpdateInstallFlow::Events)> makeInstallFlow;
};

}
