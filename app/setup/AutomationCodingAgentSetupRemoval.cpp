#include "app/setup/AutomationCodingAgentSetupRemoval.h"

#include "app/setup/AutomationCodingAgentPluginSetup.h"
#include "app/setup/AutomationSetupInstallerCommandLocations.h"
#include "app/setup/AutomationSetupInstallerOperationLock.h"
#include "app/setup/AutomationSetupInstallerOwnedRemoval.h"
#include "app/setup/AutomationSetupInstallerRemovalPrompt.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/fs/PathResolution.h"
#include "platform/log/Log.h"
#include "platform/paths/Paths.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

namespace kestrovane::AutomationCodingAgentSetupRemoval {

namespace {

namespace fs = std::filesystem;
namespace MCP = AutomationMCPRegistration;
using AutomationSetupInstaller::OperationLockFailure;
using AutomationSetupInstaller::OperationLockLease;
using AutomationSetupInstaller::RemovalOutcome;
using AutomationSetupInstaller::RemovalPrompt;

const Log& removalLog()
{
    static const Log log("AutomationCodingAgentSetupRemoval");
    return log;
}

Summary::PresentationState lockState(const OperationLockFailure& failure)
{
    return failure.kind() == OperationLockFailure::Kind::busy ? Summary::PresentationState::lockBusy : Summary::PresentationState::lockUnsafe;
}

}

// One removal from the lock to its summary, on the executor.
struct Removal : std::enable_shared_from_this<Removal> {
    RemovalPrompt prompt;
    Disconnect disconnect;
    Steps steps;
    std::shared_ptr<Task> task;
    std::shared_ptr<OperationLockLease> lease;

    void run()
    {
        try {
            lease = steps.acquireOperationLock();
        } catch (const OperationLockFailure& failure) {
            return finish({}, std::nullopt, failure);
        } catch (const std::exception&) {
            const auto home = standardizedFilePath(Paths::homeDirectory().native());
            return finish({}, std::nullopt,
                OperationLockFailure::unsafe(Paths::abbreviatedWithTilde(AutomationSetupInstaller::operationLockURL(home).native())));
        }
        if (!steps.validateConfirmedPrompt(prompt, *lease)) {
            lease->release();
            return finish({}, AutomationSetupInstaller::stateChangedRemovalSummary(prompt), std::nullopt);
        }
        disconnect(prompt.expectedCommandURLs, [self = shared_from_this()](MCP::DisconnectionSummary disconnections) {
            if (!std::ranges::all_of(disconnections.results, [](const MCP::DisconnectionResult& result) { return result.status.isClean(); })) {
                // An agent may still reach the files: every one of them stays.
                self->lease->release();
                return self->finish(std::move(disconnections), std::nullopt, std::nullopt);
            }
            auto artifacts = self->steps.removeArtifacts(self->prompt, *self->lease);
            // Nothing of setup is left: its lock file goes too, while it is still held.
            if (artifacts.outcome.kind() == RemovalOutcome::Kind::removed)
                self->lease->removeLockFile();
            self->lease->release();
            self->finish(std::move(disconnections), std::move(artifacts), std::nullopt);
        });
    }

    void finish(MCP::DisconnectionSummary disconnections, std::optional<AutomationSetupInstaller::RemovalSummary> artifacts,
        std::optional<OperationLockFailure> lockFailure)
    {
        task->finish({ .runtimeRevoked = true,
            .disconnections = std::move(disconnections),
            .artifacts = std::move(artifacts),
            .operationLockFailure = std::move(lockFailure) });
    }
};

Summary::PresentationState Summary::presentationState() const
{
    if (operationLockFailure)
        return lockState(*operationLockFailure);
    if (!artifacts)
        return PresentationState::connectionsKept;
    switch (artifacts->outcome.kind()) {
    case RemovalOutcome::Kind::removed:
        return PresentationState::allRemoved;
    case RemovalOutcome::Kind::preservedConflicts:
        return PresentationState::conflictsPreserved;
    case RemovalOutcome::Kind::stateChanged:
        return PresentationState::setupChanged;
    case RemovalOutcome::Kind::incomplete:
        return PresentationState::removalIncomplete;
    case RemovalOutcome::Kind::operationLock:
        break;
    }
    return lockState(*artifacts->outcome.failure());
}

void Task::whenFinished(std::function<void(const Summary&)> callback)
{
    if (!m_value) {
        m_whenFinished = std::move(callback);
        return;
    }
    m_executor.post([callback = std::move(callback), summary = *m_value] { callback(summary); });
}

void Task::finish(Summary summary)
{
    m_value = std::move(summary);
    if (auto callback = std::exchange(m_whenFinished, {}))
        callback(*m_value);
}

std::shared_ptr<OperationLockLease> acquireOperationLockOnce()
{
    return AutomationSetupInstaller::acquireOperationLock(std::nullopt, 0, 0.005);
}

bool confirmedRemovalStateIsCurrent(const RemovalPrompt& prompt, const OperationLockLease& lease)
{
    return AutomationSetupInstaller::confirmedRemovalStateIsCurrent(prompt, lease);
}

AutomationSetupInstaller::RemovalSummary removeOwnedSetup(const RemovalPrompt& prompt, const OperationLockLease& lease)
{
    return AutomationSetupInstaller::removeOwnedSetup(prompt, lease, Paths::homeDirectory(),
        AutomationSetupInstaller::commandDirectoryCandidates().inOrder());
}

Disconnect disconnectingAll(CodingAgentRegistrationServices& services)
{
    return [&services](const std::vector<fs::path>& expectedCommandURLs, std::function<void(MCP::DisconnectionSummary)> completion) {
        AutomationCodingAgentPluginSetup::disconnectAll(services, expectedCommandURLs, std::move(completion));
    };
}

std::shared_ptr<Task> start(const RemovalPrompt& prompt, UserDefaults& userDefaults, const std::function<void(bool)>& setRuntimeEnabled,
    Disconnect disconnect, Steps steps, MainExecutor& executor)
{
    try {
        userDefaults.set(std::string(serverEnabledKey), false);
    } catch (const std::exception& error) {
        // The runtime still goes off below; the stored preference follows with the next successful write.
        removalLog().error("Could not store that local automation is off", { publicField("reason", std::string(error.what())) });
    }
    setRuntimeEnabled(false);
    auto task = std::make_shared<Task>(executor);
    auto removal = std::make_shared<Removal>();
    removal->prompt = prompt;
    removal->disconnect = std::move(disconnect);
    removal->steps = std::move(steps);
    removal->task = task;
    executor.post([removal] { removal->run(); });
    return task;
}

}
