#pragma once

#include "platform/uuid/Uuid.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// The error alert on screen: the recovery warnings, the ordinary error and the refused opens it joins
// into its message.
struct AppErrorPresentation {
    Uuid id;
    std::string message;
    std::vector<std::string> recoveryWarningMessages;
    std::optional<std::string> ordinaryErrorMessage;
    std::vector<std::string> openFailureMessages;

    bool operator==(const AppErrorPresentation&) const = default;
};

}
