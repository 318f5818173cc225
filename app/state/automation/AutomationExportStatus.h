#pragma once

#include "app/storage/durable/ExportError.h"
#include "platform/json/EnumRawValues.h"

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// The status of one automation export job as agents are told it.
struct AutomationExportStatus {
    enum class State { idle, exporting, done, failed, cancelled };

    State state = State::idle;
    // What the editor's export last reported; 0 while the start is being prepared.
    std::optional<double> progress;
    // Absolute and normalised, once done.
    std::optional<std::string> outputPath;
    // Why it failed, or a note while the start is being prepared.
    std::optional<std::string> message;
    // "outcome_unknown" when the outcome could not be verified.
    std::optional<std::string> code;
    std::optional<std::vector<std::string>> recoveryPaths;
    // What the agent should do when the outcome is unknown.
    std::optional<std::string> details;
    std::optional<ExportRecoveryWarning> warning;

    bool operator==(const AutomationExportStatus&) const = default;

    // "state" always, every other key only when present, in the order of the fields.
    static nlohmann::json encode(const AutomationExportStatus&);
    // Needs "state"; every other key may be absent.
    static AutomationExportStatus decode(const nlohmann::json&);
};

template<>
struct EnumRawValues<AutomationExportStatus::State> {
    using State = AutomationExportStatus::State;
    static constexpr std::string_view typeName = "AutomationExportStatus.State";
    static constexpr RawValueCase<State> cases[] = {
        { State::idle, "idle" },
        { State::exporting, "exporting" },
        { State::done, "done" },
        { State::failed, "failed" },
        { State::cancelled, "cancelled" },
    };
};

}
