#pragma once

#include "app/automation/server/endpoint/AutomationEndpointLock.h"
#include "app/automation/server/transport/AutomationServerRuntimeFailure.h"
#include "app/automation/server/transport/AutomationSocketIO.h"
#include "platform/fs/FileDescriptor.h"
#include "platform/json/EnumRawValues.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace kestrovane {

// Sets up the automation endpoint: prepares the private support folder, takes the endpoint lock,
// frees the endpoint path of a stale socket, binds a listening socket under a short staged name,
// restricts it to its owner and publishes it under the endpoint name with an exclusive rename,
// checking the socket file's identity at every step. It deletes or replaces nothing that it did not
// make itself or identify as the same stale socket. Runs synchronously on the server's queue; the
// server decides what a wait or a failure leads to.
class AutomationEndpointSetup {
public:
    enum class WaitReason { endpointLockOccupied, liveEndpointOccupied, publishRacedExistingEndpoint };

    // Where the endpoint lives: the support folder (asked for at the start of every attempt) and the
    // endpoint's file name in it.
    struct Location {
        std::function<std::filesystem::path()> supportDirectory;
        std::string endpointName;

        // The application's support folder, with the data-home folder created first on a fresh
        // account, and the name of this build's channel.
        static Location application();
    };

    // What the server is asked along the way. Unset ones answer yes and do nothing.
    struct Hooks {
        // Asked once the socket listens under its staged name: is this attempt still wanted?
        std::function<bool()> stillWanted;
        // Asked once the endpoint is published: may it go live now?
        std::function<bool()> activate;
        // Told when the endpoint path has been found free, so that it stops waiting for it.
        std::function<void()> endpointPathFree;
        // Run right before a stale socket is moved aside.
        std::function<void()> beforeQuarantine;
        // Waits between the two probes of a socket nobody answered on; unset, the probe interval.
        std::function<void()> pauseBetweenProbes;
    };

    struct Result {
        enum class Kind { listening, waiting, failed, abandoned };

        Kind kind = Kind::abandoned;
        // listening: the listening socket, the endpoint path and the socket file's identity.
        FileDescriptor descriptor;
        std::filesystem::path endpointPath;
        AutomationSocketIO::EndpointIdentity identity;
        WaitReason waitReason = WaitReason::endpointLockOccupied; // waiting
        AutomationServerRuntimeFailure failure = AutomationServerRuntimeFailure::sharedRecoveryUnavailable; // failed
        // The lock this attempt holds, for listening and for the waits that keep it; released
        // (and absent) after a failure or an abandoned attempt.
        std::shared_ptr<AutomationEndpointLock> lock;
    };

    AutomationEndpointSetup(Location, Hooks = {}, std::uint32_t ownerUID = currentUserID(), FileSystem& = FileSystem::real());

    // One attempt. A lock held from an earlier attempt of the same wait is reused.
    Result run(std::shared_ptr<AutomationEndpointLock> heldLock = {}) const;

    static std::uint32_t currentUserID();

private:
    struct Attempt;

    Location m_location;
    Hooks m_hooks;
    std::uint32_t m_ownerUID;
    FileSystem& m_fileSystem;
};

template<>
struct EnumRawValues<AutomationEndpointSetup::WaitReason> {
    static constexpr std::string_view typeName = "WaitReason";
    static constexpr RawValueCase<AutomationEndpointSetup::WaitReason> cases[] = {
        { AutomationEndpointSetup::WaitReason::endpointLockOccupied, "endpoint lock occupied" },
        { AutomationEndpointSetup::WaitReason::liveEndpointOccupied, "live endpoint occupied" },
        { AutomationEndpointSetup::WaitReason::publishRacedExistingEndpoint, "publish raced an existing endpoint" },
    };
};

}
