#pragma once

#include "contract/AutomationContractRegistry.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace kestrovane::mcp::test {

// A project and a job identifier, in the two letter cases a caller may use.
inline constexpr const char* projectID = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
inline constexpr const char* jobID = "0b2c4d6e-8f01-4234-9567-89abcdef0123";

// Call arguments written with "$P" and "$J" where the project and job identifiers go.
inline std::string withIDs(std::string text)
{
    for (auto [marker, id] : { std::pair { "$P", projectID }, std::pair { "$J", jobID } }) {
        for (std::size_t at; (at = text.find(marker)) != std::string::npos;)
            text.replace(at, 2, id);
    }
    return text;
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
