#include "app/state/AppState.h"

#include "app/state/windows/EditorWindowStoring.h"

namespace kestrovane {

std::optional<std::string> AppState::automationProjectPreconditionFailure(const std::optional<std::string>& requestedProjectID,
    bool allowsInitialFrontmostSelection)
{
    const auto& editorWindows = m_environment.editorWindows;
    return m_automationBinding.projectPreconditionFailure(
        requestedProjectID, allowsInitialFrontmostSelection, [&](const Uuid& projectID) { return editorWindows.hasSession(projectID); },
        [&] { return editorWindows.registeredSessionIDs(); });
}

}
