#pragma once

#include "platform/json/EnumRawValues.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace kestrovane {

// What the status reply tells an agent besides the recording status: which version it talks to and
// whether capture has what it needs. Coded under the field names, every key always written.
struct AutomationStatusDetails {
    enum class PermissionState { granted, denied, unknown };
    enum class MicrophonePermissionState { granted, denied, notDetermined, restricted, unknown };

    struct Permissions {
        PermissionState screenRecording = PermissionState::unknown;
        bool accessibility = false;
        MicrophonePermissionState microphone = MicrophonePermissionState::unknown;
        bool operator==(const Permissions&) const = default;
    };

    std::string version;
    Permissions permissions;
    bool operator==(const AutomationStatusDetails&) const = default;

    nlohmann::json encoded() const;
    // Every key is required; a state outside the listed raw texts fails with a CodingError.
    static AutomationStatusDetails decoded(const nlohmann::json&, const CodingPath& = {});
};

template<>
struct EnumRawValues<AutomationStatusDetails::PermissionState> {
    using State = AutomationStatusDetails::PermissionState;
    static constexpr std::string_view typeName = "PermissionState";
    static constexpr RawValueCase<State> cases[] = { { State::granted, "granted" }, { State::denied, "denied" }, { State::unknown, "unknown" } };
};

template<>
struct EnumRawValues<AutomationStatusDetails::MicrophonePermissionState> {
    using State = AutomationStatusDetails::MicrophonePermissionState;
    static constexpr std::string_view typeName = "MicrophonePermissionState";
    static constexpr RawValueCase<State> cases[] = { { State::granted, "granted" }, { State::denied, "denied" },
        { State::notDetermined, "notDetermined" }, { State::restricted, "restricted" }, { State::unknown, "unknown" } };
};

}
