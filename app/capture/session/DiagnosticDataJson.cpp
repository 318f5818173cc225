#include "app/capture/session/DiagnosticDataJson.h"

#include <nlohmann/json.hpp>

#include <variant>

namespace kestrovane {

nlohmann::json diagnosticDataJson(const DiagnosticData& data)
{
    auto object = nlohmann::json::object();
    for (const auto& [key, value] : data)
        std::visit([&object, &key](const auto& held) { object[key] = held; }, value);
    return object;
}

std::string diagnosticText(const DiagnosticData& data, const std::string& key)
{
    const auto found = data.find(key);
    if (found == data.end())
        return {};
    if (const auto* text = std::get_if<std::string>(&found->second))
        return *text;
    if (const auto* number = std::get_if<std::int64_t>(&found->second))
        return std::to_string(*number);
    return {};
}

}
