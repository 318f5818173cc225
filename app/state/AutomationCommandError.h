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
    enum class Kind { recorder, editFailed, projectSaveOutcomeUnknown, notRecording, noEditor };

    static AutomationCommandError editFailed(std::string message);
    static AutomationCommandError recorder(std::string message);
    static AutomationCommandError notRecording();
    static AutomationCommandError noEditor();
    // The save may or may not have reached the disk.
    static AutomationCommandError projectSaveOutcomeUnknown(Uuid projectID, Url destination, std::optional<Url> recovery);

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
