#pragma once

#include "contract/AutomationContractRegistry.h"

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>

namespace kestrovane::mcp::test {

// A project and a job identifier, in the two letter cases a caller may use.
inline constexpr const char* projectID = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
inline constexpr const char* jobID = "0b2c4d6e-8f01-4234-9567-89abcdef0123";

// Text with every two-character marker ("$P", say) replaced by its value.
inline std::string replacingMarkers(std::string text, std::initializer_list<std::pair<const char*, std::string>> markers)
{
    for (const auto& [marker, value] : markers) {
        for (std::size_t at; (at = text.find(marker)) != std::string::npos;)
            text.replace(at, 2, value);
    }
    return text;
}

// Call arguments written with "$P" and "$J" where the project and job identifiers go.
inline std::string withIDs(std::string text)
{
    return replacingMarkers(std::move(text), { { "$P", projectID }, { "$J", jobID } });
}

inline const AutomationJSONValue& validationSchema(AutomationMCPToolName tool)
{
    for (const auto& definition : AutomationContractRegistry::tools()) {
        if (definition.name == tool)
            return definition.validationSchema;
    }
    throw std::logic_error("tool not in the contract");
}

}
