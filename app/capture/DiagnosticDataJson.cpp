#include "app/capture/DiagnosticDataJson.h"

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

}
