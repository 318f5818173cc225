#include "app/automation/AppStateAutomation.h"

#include "app/editor/EditorViewModel.h"

namespace kestrovane {

AutomationHistoryResult AppStateAutomation::automationHistory(AutomationHistoryAction action, int steps, EditorViewModel& editor)
{
    using StopReason = AutomationHistoryResult::StopReason;
    if (steps < 1 || steps > 10)
        throw AutomationCommandError::editFailed("history steps must be an integer from 1 through 10");
    AutomationHistoryResult result { action, steps, {}, StopReason::completed, {} };
    for (int step = 0; step < steps; ++step) {
        const auto outcome = action == AutomationHistoryAction::undo ? editor.performUndo() : editor.performRedo();
        if (const auto* performed = outcome.performed()) {
            result.actionNames.push_back(performed->actionName);
            continue;
        }
        result.stopReason = std::holds_alternative<HistoryResult::BlockedByPendingEdit>(outcome.value) ? StopReason::blocked : StopReason::empty;
        break;
    }
    // Steps already performed stay performed whatever stopped the run.
    result.project = automationProjectInfo(editor);
    return result;
}

}
