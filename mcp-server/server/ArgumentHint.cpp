#include "mcp-server/server/ArgumentHint.h"

#include "mcp-server/common/Quoted.h"

#include <algorithm>
#include <optional>
#include <nlohmann/json.hpp>

namespace kestrovane::mcpserver::server {

using nlohmann::json;

namespace {

const json* properties(const json& schema)
{
    if (!schema.is_object())
        return nullptr;
    auto member = schema.find("properties");
    return member != schema.end() && member->is_object() ? &*member : nullptr;
}

// The shapes of a "oneOf" whose members all are object schemas; none otherwise.
const json* objectShapes(const json& schema)
{
    if (!schema.is_object())
        return nullptr;
    auto shapes = schema.find("oneOf");
    if (shapes == schema.end() || !shapes->is_array() || shapes->empty())
        return nullptr;
    for (const auto& shape : *shapes) {
        if (!properties(shape))
            return nullptr;
    }
    return &*shapes;
}

// The members a shape fixes with a text "const" that the value has, as "path.name is "text"", joined
// with "and"; empty when one of them has another value, so the shape is not the value's.
std::optional<std::string> chosenBy(const json& shape, const json& value, const std::string& path)
{
    std::string choice;
    for (const auto& [name, property] : properties(shape)->items()) {
        auto constant = property.is_object() ? property.find("const") : property.end();
        if (!property.is_object() || constant == property.end() || !constant->is_string())
            continue;
        auto member = value.find(name);
        if (member == value.end())
            continue;
        if (*member != *constant)
            return std::nullopt;
        choice += (choice.empty() ? "" : " and ") + path + "." + name + " is " + common::quoted(constant->get<std::string>());
    }
    return choice;
}

std::vector<std::string> propertyNames(const json& schema)
{
    std::vector<std::string> names;
    if (const json* members = properties(schema)) {
        for (const auto& [name, member] : members->items())
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}

std::string unionProblemAt(const json& schema, const json& value, const std::string& path)
{
    const json* shapes = objectShapes(schema);
    if (!shapes || !value.is_object())
        return {};
    std::vector<std::pair<const json*, std::string>> chosen;
    for (const auto& shape : *shapes) {
        if (auto choice = chosenBy(shape, value, path); choice && !choice->empty())
            chosen.emplace_back(&shape, std::move(*choice));
    }
    if (chosen.size() != 1)
        return {};
    const auto& [shape, choice] = chosen.front();
    auto required = shape->find("required");
    if (required == shape->end() || !required->is_array())
        return {};
    for (const auto& name : *required) {
        if (name.is_string() && !value.contains(name.get<std::string>()))
            return path + "." + name.get<std::string>() + " is required when " + choice;
    }
    return {};
}

std::map<std::string, std::vector<std::string>> nestedPropertyOwners(const json& schema)
{
    std::map<std::string, std::vector<std::string>> owners;
    if (const json* members = properties(schema)) {
        for (const auto& [owner, property] : members->items()) {
            if (!properties(property))
                continue;
            for (const auto& name : propertyNames(property))
                owners[name].push_back(owner);
        }
    }
    for (auto& [name, list] : owners)
        std::sort(list.begin(), list.end());
    return owners;
}

}
