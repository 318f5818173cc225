#pragma once

#include <string_view>

// The kit's one log category, "DesignSystem".
namespace kestrovane::DSDiagnostics {

// Logs the message with the named value, the first time that message is given that value.
void reportOnce(std::string_view message, std::string_view field, std::string_view value);

}
