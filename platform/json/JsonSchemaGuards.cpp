#include "platform/json/JsonSchemaGuards.h"

#include <nlohmann/json.hpp>

namespace kestrovane::JsonSchemaGuards {

namespace {

constexpr const char* uuidPattern = "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$";

void addUuidPatterns(nlohmann::json& schema)
{
    if (schema.is_object()) {
        for (auto& member : schema)
            addUuidPatterns(member);
        auto format = schema.find("format");
        if (format != schema.end() && *format == "uuid")
            schema["pattern"] = uuidPattern;
    } else if (schema.is_array()) {
        for (auto& item : schema)
            addUuidPatterns(item);
    }
}

bool holdsNul(const std::string& text)
{
    return text.find('\0') != std::string::npos;
}

}

nlohmann::json withUuidPatterns(nlohmann::json schema)
{
    addUuidPatterns(schema);
    return schema;
}

std::optional<std::string> nulPath(const nlohmann::json& value, const std::string& path)
{
    if (value.is_string())
        return holdsNul(value.get_ref<const std::string&>()) ? std::optional(path) : std::nullopt;
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            if (holdsNul(key))
                return path;
            if (auto found = nulPath(member, path + "." + key))
                return found;
        }
    } else if (value.is_array()) {
        for (std::size_t index = 0; index < value.size(); ++index) {
            if (auto found = nulPath(value[index], path + "[" + std::to_string(index) + "]"))
                return found;
        }
    }
    return std::nullopt;
}

}
