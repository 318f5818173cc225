#pragma once

namespace kestrovane {

// Why the automation server did not start listening. Each case comes from one set-up step (the
// shared recovery state being unavailable is found by the server before the endpoint's steps).
enum class AutomationServerRuntimeFailure {
    sharedRecoveryUnavailable,
    unsafeSupportDirectory,
    wrongSupportDirectoryOwner,
    supportDirectoryPreparationFailed,
    unsafeLockFile,
    lockUnavailable,
    unsafeEndpoint,
    endpointInspectionFailed,
    socketPathTooLong,
    socketCreationFailed,
    endpointIdentityFailed,
    socketPermissionFailed,
    socketBindingFailed,
    socketListeningFailed,
};

}
