#pragma once

#include "app/automation/tests/AppStateAutomationEditingFixture.h"

#include <functional>
#include <optional>
#include <string>

namespace kestrovane::test {

// The message of the edit failure the call throws, or none when it passes: for tables in which some
// values pass and others are refused. Any other automation error fails the test.
inline std::optional<std::string> editRefusal(const std::function<void()>& call)
{
    try {
        call();
    } catch (const AutomationCommandError& error) {
        EXPECT_EQ(error.kind(), AutomationCommandError::Kind::editFailed);
        return error.description();
    }
    return std::nullopt;
}

}
