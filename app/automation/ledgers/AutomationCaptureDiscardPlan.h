#pragma once

#include "app/automation/ledgers/AutomationCaptureOwnershipLedger.h"
#include "platform/fs/Url.h"

#include <optional>
#include <string>
#include <variant>

namespace kestrovane {

// What a project close that asks to discard its capture may do.
struct AutomationCaptureDiscardPlan {
    // Move this screenshot file to the Trash.
    struct Screenshot {
        Url url;
        bool operator==(const Screenshot&) const = default;
    };
    // Move this recording file to the Trash.
    struct Recording {
        Url url;
        bool operator==(const Recording&) const = default;
    };
    // A discard was asked for and is refused; the reason is reported to the agent.
    struct Refused {
        std::string reason;
        bool operator==(const Refused&) const = default;
    };
    struct NotRequested {
        bool operator==(const NotRequested&) const = default;
    };

    std::variant<Screenshot, Recording, Refused, NotRequested> value;

    // The one rule both close paths decide by: whether a discard was asked for, the project's ledger
    // entry, whether the project was saved to a file, and the capture source the project reads.
    static AutomationCaptureDiscardPlan choose(bool discardRequested, const std::optional<AutomationCaptureOwnershipLedger::Entry>&,
        bool savedToFile, const std::optional<Url>& captureSource);
    // The same for a project whose editor has already gone: the facts frozen at its close stand in
    // for the editor.
    static AutomationCaptureDiscardPlan chooseAfterClose(bool discardRequested, const std::optional<AutomationCaptureOwnershipLedger::Entry>&);

    bool operator==(const AutomationCaptureDiscardPlan&) const = default;
};

}
