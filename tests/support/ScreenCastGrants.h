#pragma once

#include "platform/capture/ScreenCastSession.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::test {

// The preferences' part in the screen cast grants, kept in memory: the restore tokens by source type and
// the dialog's answers in the order told. A refused token is forgotten, as the preferences forget it.
struct ScreenCastGrants {
    std::map<ScreenCastSourceType, std::string> tokens;
    std::vector<bool> answers;

    ScreenCastGrantStore store()
    {
        return {
            .restoreToken = [this](ScreenCastSourceType type) -> std::optional<std::string> {
                const auto found = tokens.find(type);
                return found == tokens.end() ? std::nullopt : std::optional(found->second);
            },
            .keepRestoreToken = [this](ScreenCastSourceType type, const std::optional<std::string>& token) {
                if (token)
                    tokens[type] = *token;
                else
                    tokens.erase(type);
            },
            .recordAnswer = [this](bool granted) { answers.push_back(granted); },
        };
    }
};

}
