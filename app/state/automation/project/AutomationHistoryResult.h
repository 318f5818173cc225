#pragma once

#include "app/state/automation/project/AutomationProjectInfo.h"
#include "platform/json/EnumRawValues.h"

#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

enum class AutomationHistoryAction { undo, redo };

template<>
struct EnumRawValues<AutomationHistoryAction> {
    static constexpr std::string_view typeName = "AutomationHistoryAction";
    static constexpr RawValueCase<AutomationHistoryAction> cases[] = {
        { AutomationHistoryAction::undo, "undo" },
        { AutomationHistoryAction::redo, "redo" },
    };
};

// What a run of undo or redo steps did. The completed steps are the names, one per step performed,
// in the order performed; a step without a name contributes an empty text.
struct AutomationHistoryResult {
    // `empty`: nothing was left to undo or redo; `blocked`: an unfinished inline edit could not be
    // committed, so the history was not touched at that step.
    enum class StopReason { completed, empty, blocked };

    AutomationHistoryAction action = AutomationHistoryAction::undo;
    int requestedSteps = 0;
    std::vector<std::string> actionNames;
    StopReason stopReason = StopReason::completed;
    // After the last step.
    AutomationProjectInfo project;
};

template<>
struct EnumRawValues<AutomationHistoryResult::StopReason> {
    static constexpr std::string_view typeName = "AutomationHistoryResult.StopReason";
    static constexpr RawValueCase<AutomationHistoryResult::StopReason> cases[] = {
        { AutomationHistoryResult::StopReason::completed, "completed" },
        { AutomationHistoryResult::StopReason::empty, "empty" },
        { AutomationHistoryResult::StopReason::blocked, "blocked" },
    };
};

}
