#pragma once

#include "contract/AutomationFailureReasonCode.h"
#include "platform/error/Error.h"
#include "platform/fs/Url.h"
#include "platform/uuid/Uuid.h"

#include <optional>
#include <string>

namespace kestrovane {

// How an automation handler or an argument reader refuses a command. The description is what the
// agent reads as "error"; the reason code is the stable "reasonCode" beside it.
class AutomationCommandError : public Error {
public:
    enum class Kind {
        recorder,
        fileNotFound,
        unsupportedFileType,
        openFailed,
        invalidTarget,
        captureFailed,
        editFailed,
        projectSaveOutcomeUnknown,
        busy,
        notRecording,
        noEditor,
        projectNotOpen,
        projectOpening,
    };

    // The recorder's or the target listing's own message.
    static AutomationCommandError recorder(std::string message);
    // The three file errors carry the file's path, or the reason the file did not open.
    static AutomationCommandError fileNotFound(std::string path);
    static AutomationCommandError unsupportedFileType(std::string path);
    static AutomationCommandError openFailed(std::string reason);
    static AutomationCommandError invalidTarget(std::string message);
    static AutomationCommandError captureFailed(std::string message);
    // A complete sentence about the offending argument.
    static AutomationCommandError editFailed(std::string message);
    // The save may or may not have reached the disk.
    static AutomationCommandError projectSaveOutcomeUnknown(Uuid projectID, Url destination, std::optional<Url> recovery);
    // The recording lifecycle does not let the operation begin now.
    static AutomationCommandError busy();
    static AutomationCommandError notRecording();
    static AutomationCommandError noEditor();
    // The session binding's refusal of a project a command names: project_not_open for a project that
    // is not open, project_opening for one on its way, edit_failed for any other refusal.
    static AutomationCommandError projectRefused(std::string refusal);

    Kind kind() const { return m_kind; }
    const std::string& description() const { return message(); }
    AutomationFailureReasonCode reasonCode() const;

    // The payload of projectSaveOutcomeUnknown; empty for the other cases.
    const std::optional<Uuid>& projectID() const { return m_projectID; }
    const std::optional<Url>& destination() const { return m_destination; }
    const std::optional<Url>& recovery() const { return m_recovery; }

private:
    AutomationCommandError(Kind, std::string description);

    Kind m_kind;
    std::optional<Uuid> m_projectID;
    std::optional<Url> m_destination;
    std::optional<Url> m_recovery;
};

}
