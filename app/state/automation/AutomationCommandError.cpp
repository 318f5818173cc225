#include "app/state/automation/AutomationCommandError.h"

#include "app/state/automation/session/AutomationSessionBinding.h"
#include "app/storage/package/ProjectBundleIO.h"

#include <utility>

namespace kestrovane {

namespace {

struct KindRow {
    AutomationCommandError::Kind kind;
    AutomationFailureReasonCode reasonCode;
};

using Kind = AutomationCommandError::Kind;
using Code = AutomationFailureReasonCode;

constexpr KindRow kindRows[] = {
    { Kind::recorder, Code::recorderFailed },
    { Kind::fileNotFound, Code::fileNotFound },
    { Kind::unsupportedFileType, Code::unsupportedFileType },
    { Kind::openFailed, Code::openFailed },
    { Kind::invalidTarget, Code::invalidTarget },
    { Kind::captureFailed, Code::captureFailed },
    { Kind::editFailed, Code::editFailed },
    { Kind::projectSaveOutcomeUnknown, Code::projectSaveOutcomeUnknown },
    { Kind::busy, Code::recordingLifecycleBusy },
    { Kind::notRecording, Code::notRecording },
    { Kind::noEditor, Code::noEditor },
    { Kind::projectNotOpen, Code::projectNotOpen },
    { Kind::projectOpening, Code::projectOpening },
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

AutomationCommandError AutomationCommandError::recorder(std::string message)
{
    return { Kind::recorder, std::move(message) };
}

// The prefixes end in a colon and a space, so the payload follows directly.
AutomationCommandError AutomationCommandError::fileNotFound(std::string path)
{
    return { Kind::fileNotFound, "file not found: " + path };
}

AutomationCommandError AutomationCommandError::unsupportedFileType(std::string path)
{
    return { Kind::unsupportedFileType, "unsupported file type: " + path };
}

AutomationCommandError AutomationCommandError::openFailed(std::string reason)
{
    return { Kind::openFailed, "open failed: " + reason };
}

AutomationCommandError AutomationCommandError::invalidTarget(std::string message)
{
    return { Kind::invalidTarget, std::move(message) };
}

AutomationCommandError AutomationCommandError::captureFailed(std::string message)
{
    return { Kind::captureFailed, "screenshot failed: " + message };
}

AutomationCommandError AutomationCommandError::editFailed(std::string message)
{
    return { Kind::editFailed, std::move(message) };
}

AutomationCommandError AutomationCommandError::busy()
{
    return { Kind::busy, "recording lifecycle is busy" };
}

AutomationCommandError AutomationCommandError::notRecording()
{
    return { Kind::notRecording, "not recording" };
}

AutomationCommandError AutomationCommandError::noEditor()
{
    return { Kind::noEditor, "no editor is open" };
}

AutomationCommandError AutomationCommandError::projectRefused(std::string refusal)
{
    const auto code = AutomationSessionBinding::failureCode(refusal);
    if (code == rawValue(Code::projectNotOpen))
        return { Kind::projectNotOpen, std::move(refusal) };
    if (code == rawValue(Code::projectOpening))
        return { Kind::projectOpening, std::move(refusal) };
    return { Kind::editFailed, std::move(refusal) };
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
