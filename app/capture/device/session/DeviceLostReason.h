#pragma once

#include <string>

namespace kestrovane {

// Why a capture device stopped delivering. `stalled` is the recorder's own verdict; the session
// reports the other three.
struct DeviceLostReason {
    enum class Kind { runtimeError, interrupted, disconnected, stalled };

    Kind kind = Kind::disconnected;
    // The error's text for runtimeError, "interrupted" for interrupted, empty otherwise.
    std::string message;

    static DeviceLostReason runtimeError(std::string message) { return { Kind::runtimeError, std::move(message) }; }
    static DeviceLostReason interrupted(std::string message) { return { Kind::interrupted, std::move(message) }; }
    static DeviceLostReason disconnected() { return { Kind::disconnected, {} }; }
    static DeviceLostReason stalled() { return { Kind::stalled, {} }; }

    bool operator==(const DeviceLostReason&) const = default;

    // The case name with its message: `runtimeError("No such device")`, `disconnected`.
    std::string description() const;
};

}
