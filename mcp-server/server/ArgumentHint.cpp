#include "mcp-server/server/ArgumentHint.h"

#include "mcp-server/common/Quoted.h"

#include <algorithm>
#include <optional>
#include <nlohmann/json.hpp>

namespace kestrovane::mcpserver::server {

using nlohmann::json;

namespace {

std::string joined(const std::vector<std::string>& parts, std::string_view separator)
{
    std::string text;
    for (const auto& part : parts) {
        if (!text.empty())
            text += separator;
        text += part;
    }
    return text;
}

const json* properties(const json& schema)
{
    if (!schema.is_object())
        return nullptr;
    auto member = schema.find("properties");
    return member != schema.end() && member->is_object() ? &*member : nullptr;
}

bool contains(const std::vector<std::string>& sorted, const std::string& name)
{
    return std::binary_search(sorted.begin(), sorted.end(), name);
}

bool looksLikeTargetIdentifier(const std::string& name)
{
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name != "id" && lower.ends_with("id");
}

std::vector<std::string> unknownNameHints(const std::vector<std::string>& unknown, const std::vector<std::string>& names,
    const json& schema)
{
    auto owners = nestedPropertyOwners(schema);
    std::vector<std::string> hints;
    for (const auto& name : unknown) {
        if (auto owner = owners.find(name); owner != owners.end())
            hints.push_back(common::quoted(name) + " belongs inside " + common::quoted(joined(owner->second, " or ")));
        else if (contains(names, "id") && looksLikeTargetIdentifier(name))
            hints.push_back(common::quoted(name) + " is not a field; the target is named by \"id\"");
    }
    return hints;
}

json decodedObject(std::string_view text)
{
    json value = json::parse(text, nullptr, false);
    return value.is_object() ? value : json();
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
            return path + "." + name.get<std::string>() + " is required when " + choice + ".";
    }
    return {};
}

std::string unionProblem(const json& schema, const json& arguments)
{
    const json* members = properties(schema);
    if (!members || !arguments.is_object())
        return {};
    for (const auto& [name, value] : arguments.items()) {
        auto property = members->find(name);
        if (property == members->end())
            continue;
        if (auto problem = unionProblemAt(*property, value, name); !problem.empty())
            return problem;
    }
    return {};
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

std::vector<std::string> missingRequiredHints(const json& schema, const json& arguments)
{
    std::vector<std::string> hints;
    auto required = schema.find("required");
    if (required == schema.end() || !required->is_array())
        return hints;
    const json* members = properties(schema);
    for (const auto& entry : *required) {
        if (!entry.is_string() || entry.get_ref<const std::string&>().empty() || arguments.contains(entry.get_ref<const std::string&>()))
            continue;
        const std::string& name = entry.get_ref<const std::string&>();
        std::string description;
        if (members && members->contains(name) && (*members)[name].is_object()) {
            auto text = (*members)[name].find("description");
            if (text != (*members)[name].end() && text->is_string())
                description = text->get<std::string>();
        }
        hints.push_back(description.empty() ? common::quoted(name) + " is required" : common::quoted(name) + " is required: " + description);
    }
    return hints;
}

std::vector<std::string> nestedObjectHints(const json& schema, const json& arguments)
{
    std::vector<std::string> hints;
    const json* members = properties(schema);
    if (!members)
        return hints;
    for (const auto& owner : propertyNames(schema)) {
        const json& property = (*members)[owner];
        auto value = arguments.find(owner);
        if (!properties(property) || value == arguments.end() || !value->is_object())
            continue;
        std::vector<std::string> accepted = propertyNames(property);
        std::vector<std::string> refused;
        for (const auto& [name, member] : value->items()) {
            if (!contains(accepted, name))
                refused.push_back(name);
        }
        if (!refused.empty())
            hints.push_back(common::quoted(owner) + " does not accept " + quoteAll(refused) + "; accepted " + owner + " fields: " + joined(accepted, ", "));
    }
    return hints;
}

std::string quoteAll(const std::vector<std::string>& names)
{
    std::vector<std::string> quotedNames;
    for (const auto& name : names)
        quotedNames.push_back(common::quoted(name));
    return joined(quotedNames, ", ");
}

std::string argumentProblem(std::string_view schemaText, std::string_view argumentsText)
{
    return unionProblem(decodedObject(schemaText), decodedObject(argumentsText));
}

std::string argumentHint(std::string_view schemaText, std::string_view argumentsText)
{
    json schema = decodedObject(schemaText);
    std::vector<std::string> names = propertyNames(schema);
    if (names.empty())
        return {};
    json arguments = decodedObject(argumentsText);
    if (!arguments.is_object())
        return {};
    std::vector<std::string> unknown;
    for (const auto& [name, member] : arguments.items()) {
        if (!contains(names, name))
            unknown.push_back(name);
    }
    std::vector<std::string> hints = unknownNameHints(unknown, names, schema);
    std::vector<std::string> missing = missingRequiredHints(schema, arguments);
    std::vector<std::string> nested = nestedObjectHints(schema, arguments);
    hints.insert(hints.end(), missing.begin(), missing.end());
    if (!unknown.empty() || (missing.empty() && nested.empty()))
        hints.push_back("accepted top-level fields: " + joined(names, ", "));
    hints.insert(hints.end(), nested.begin(), nested.end());
    return joined(hints, "; ");
}

}
