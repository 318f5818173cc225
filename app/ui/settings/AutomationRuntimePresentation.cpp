#include "app/ui/settings/AutomationRuntimePresentation.h"

namespace kestrovane::AutomationRuntimePresentation {

namespace {

using Kind = AutomationServerRuntimeState::Kind;
using Failure = AutomationServerRuntimeFailure;

const char* failureDetail(Failure failure)
{
    switch (failure) {
    case Failure::sharedRecoveryUnavailable:
        return "Automation couldn\u2019t start because Kestrovane couldn\u2019t safely access recovered work. Quit other copies of Kestrovane, then "
               "reopen the app.";
    case Failure::unsafeSupportDirectory:
    case Failure::wrongSupportDirectoryOwner:
    case Failure::supportDirectoryPreparationFailed:
        return "Kestrovane couldn\u2019t secure its Automation folder. Turn Automation off and on to retry.";
    case Failure::unsafeLockFile:
        return "The Automation lock file is not safe to use. Turn Automation off and on to retry.";
    case Failure::lockUnavailable:
        return "Kestrovane couldn\u2019t lock the Automation connection. Turn Automation off and on to retry.";
    case Failure::unsafeEndpoint:
        return "Something else is using the Automation socket path. Turn Automation off and on to retry.";
    case Failure::endpointInspectionFailed:
        return "Kestrovane couldn\u2019t inspect the Automation socket. Turn Automation off and on to retry.";
    case Failure::socketPathTooLong:
        return "The Automation socket path is too long. Turn Automation off and on to retry.";
    case Failure::socketCreationFailed:
    case Failure::endpointIdentityFailed:
    case Failure::socketPermissionFailed:
    case Failure::socketBindingFailed:
    case Failure::socketListeningFailed:
        break;
    }
    return "Kestrovane couldn\u2019t start the Automation connection. Turn Automation off and on to retry.";
}

}

std::string automationRuntimeTitle(const AutomationServerRuntimeState& state)
{
    switch (state.kind) {
    case Kind::disabled:
        return "Off";
    case Kind::starting:
        return "Starting\u2026";
    case Kind::waitingForRecovery:
    case Kind::waitingForEndpoint:
        return "Waiting\u2026";
    case Kind::listening:
        return "Ready";
    case Kind::failed:
        break;
    }
    return "Couldn\u2019t start";
}

DS::Colors::System automationRuntimeTint(const AutomationServerRuntimeState& state)
{
    using DS::Colors::System;
    switch (state.kind) {
    case Kind::disabled:
        return System::tertiaryLabel;
    case Kind::starting:
    case Kind::listening:
        return System::secondaryLabel;
    case Kind::waitingForRecovery:
    case Kind::waitingForEndpoint:
        return System::orange;
    case Kind::failed:
        break;
    }
    return System::red;
}

std::optional<std::string> automationRuntimeDetail(const AutomationServerRuntimeState& state)
{
    switch (state.kind) {
    case Kind::disabled:
    case Kind::starting:
    case Kind::listening:
        return std::nullopt;
    case Kind::waitingForRecovery:
        return "Automation will start automatically after Kestrovane finishes checking recovered work.";
    case Kind::waitingForEndpoint:
        return "Another Kestrovane build is using the Automation connection. This build will start when it is free.";
    case Kind::failed:
        break;
    }
    return failureDetail(state.failure);
}

std::optional<Notice> automationRuntimeNotice(const AutomationServerRuntimeState& state)
{
    if (!automationRuntimeDetail(state))
        return std::nullopt;
    if (state.kind == Kind::failed)
        return Notice { "exclamationmark.circle.fill", DS::Tone::danger };
    return Notice { "exclamationmark.triangle.fill", DS::Tone::warning };
}

}
