#pragma once

#include "platform/uuid/Uuid.h"

#include <optional>
#include <string>

namespace kestrovane {

// What a project close did: whether it closed an editor window or found it gone already, and
// whether the capture behind the project went to the Trash, or why not.
struct AutomationProjectCloseResult {
    Uuid projectID;
    bool closed = false;
    // No window was open; the close acted on the facts frozen when the window closed.
    bool alreadyClosed = false;
    bool discarded = false;
    std::optional<std::string> trashedPath;
    // Why a requested discard did not happen; none when none was asked for or it succeeded.
    std::optional<std::string> reason;

    bool operator==(const AutomationProjectCloseResult&) const = default;
};

}
