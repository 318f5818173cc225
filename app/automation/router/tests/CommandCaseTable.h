#pragma once

#include "app/automation/router/AutomationCommandRouter.h"
#include "app/automation/router/wire/tests/RecordingCommandHandlers.h"
#include "contract/AutomationMCPToolSchemas.h"

#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kestrovane::test {

// One routed request: what the handlers are set to first, the handler calls it makes, its reply and
// the router's log lines.
struct CommandCase {
    std::string name;
    AutomationWireCommand command;
    nlohmann::json request;
    std::vector<std::string> calls;
    nlohmann::json reply;
    std::vector<std::string> log;
    std::function<void(RecordingCommandHandlers&)> setUp = {};
};

// The edit-failure reply of a reader or a handler.
inline nlohmann::json editFailedReply(const std::string& message)
{
    return { { "ok", false }, { "code", "edit_failed" }, { "error", message }, { "reasonCode", "edit_failed" } };
}

inline nlohmann::json refusalReply(const std::string& message, const std::string& code = "invalid_arguments")
{
    return { { "ok", false }, { "code", code }, { "error", message } };
}

// The contract's aspect presets as edit.aspect lists them when the preset is missing.
inline std::string aspectPresetList()
{
    std::string names;
    for (const auto& name : AutomationMCPToolSchemas::aspectPresets())
        names += (names.empty() ? "" : ", ") + name;
    return names;
}

inline std::string failedLine(std::string_view command)
{
    return "error: [auto] " + std::string(command) + " FAILED error=<private>";
}

inline std::string okLine(std::string_view command, const std::string& values = {})
{
    return "info: [auto] " + std::string(command) + " OK" + (values.empty() ? "" : " " + values);
}

// Routes each case through the dispatch, past a ready lease, with handlers of its own.
inline void expectCommandCases(const std::vector<CommandCase>& cases, const std::function<void(RecordingCommandHandlers&)>& common = {})
{
    TestLeases leases;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RecordingCommandHandlers handlers;
        if (common)
            common(handlers);
        if (testCase.setUp)
            testCase.setUp(handlers);
        RouterLog log;
        const auto reply = replyOf([&](AutomationCommandRouter::Completion completion) {
            AutomationCommandRouter::route(testCase.command, testCase.request, handlers, leases.ready, std::move(completion));
        });
        EXPECT_EQ(handlers.calls, testCase.calls);
        EXPECT_EQ(nlohmann::json::parse(reply), testCase.reply);
        EXPECT_EQ(log.lines, testCase.log);
    }
}

}
