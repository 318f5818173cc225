#pragma once

#include "platform/uuid/Uuid.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// The error alert on screen: the recovery warnings and the ordinary error it joins into its message.
struct AppErrorPresentation {
    Uuid id;
    std::string message;
    std::vector<std::string> recoveryWarningMessages;
    std::optional<std::string> ordinaryErrorMessage;

    bool operator==(const AppErrorPresentation&) const = default;
};

}
