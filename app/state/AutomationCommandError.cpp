#include "app/state/AutomationCommandError.h"

#include "app/storage/package/ProjectBundleIO.h"

#include <utility>

namespace kestrovane {

namespace {

struct KindRow {
    AutomationCommandError::Kind kind;
    AutomationFailureReasonCode reasonCode;
};

constexpr KindRow kindRows[] = {
    { AutomationCommandError::Kind::recorder, AutomationFailureReasonCode::recorderFailed },
    { AutomationCommandError::Kind::editFailed, AutomationFailureReasonCode::editFailed },
    { AutomationCommandError::Kind::projectSaveOutcomeUnknown, AutomationFailureReasonCode::projectSaveOutcomeUnknown },
    { AutomationCommandError::Kind::notRecording, AutomationFailureReasonCode::notRecording },
    { AutomationCommandError::Kind::noEditor, AutomationFailureReasonCode::noEditor },
};

AutomationFailureReasonCode reasonCodeOf(AutomationCommandError::Kind kind)
{
    for (const auto& row : kindRows) {
        if (row.kind == kind)
            return row.reasonCode;
    }
    return AutomationFailureReasonCode::editFailed;
}

}

AutomationCommandError::AutomationCommandError(Kind kind, std::string description)
    : Error("automationCommand." + std::string(rawValue(reasonCodeOf(kind))), std::move(description))
    , m_kind(kind)
{
}

AutomationCommandError AutomationCommandError::editFailed(std::string message)
{
    return { Kind::editFailed, std::move(message) };
}

AutomationCommandError AutomationCommandError::recorder(std::string message)
{
    return { Kind::recorder, std::move(message) };
}

AutomationCommandError AutomationCommandError::notRecording()
{
    return { Kind::notRecording, "not recording" };
}

AutomationCommandError AutomationCommandError::noEditor()
{
    return { Kind::noEditor, "no editor is open" };
}

AutomationCommandError AutomationCommandError::projectSaveOutcomeUnknown(Uuid projectID, Url destination, std::optional<Url> recovery)
{
    AutomationCommandError error { Kind::projectSaveOutcomeUnknown, ProjectBundleIO::saveOutcomeUnknownDescription(destination, recovery) };
    error.m_projectID = projectID;
    error.m_destination = std::move(destination);
    error.m_recovery = std::move(recovery);
    return error;
}

AutomationFailureReasonCode AutomationCommandError::reasonCode() const
{
    return reasonCodeOf(m_kind);
}

}
