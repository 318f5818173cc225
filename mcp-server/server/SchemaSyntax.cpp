#include "mcp-server/server/SchemaValidator.h"

#include "mcp-server/common/Quoted.h"
#include "mcp-server/server/SchemaKeywords.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

namespace kestrovane::mcpserver::server {

using common::ServerError;

namespace {

constexpr std::array<std::string_view, 7> typeNames = { "null", "array", "number", "object", "string", "boolean", "integer" };

bool isTypeName(const std::string& name)
{
    return std::find(typeNames.begin(), typeNames.end(), name) != typeNames.end();
}

// A value in its plain text form: a string as it is, anything else as JSON.
std::string plainText(const nlohmann::json& value)
{
    return value.is_string() ? value.get<std::string>() : value.dump();
}

}

void validateSchemaType(const nlohmann::json& value, const std::string& path)
{
    if (value.is_string()) {
        if (!isTypeName(value.get<std::string>()))
            throw ServerError(path + " has unsupported type " + common::quoted(value.get<std::string>()));
        return;
    }
    if (!value.is_array())
        throw ServerError(path + " must be a string or string array");
    if (value.empty())
        throw ServerError(path + " must not be empty");
    std::set<std::string> seen;
    for (const auto& element : value) {
        if (!element.is_string() || !isTypeName(element.get<std::string>()))
            throw ServerError(path + " contains an unsupported type " + plainText(element));
        if (!seen.insert(element.get<std::string>()).second)
            throw ServerError(path + " contains duplicate type " + common::quoted(element.get<std::string>()));
    }
}

void validateSchemaSyntax(const nlohmann::json& value, const std::string& path)
{
    if (value.is_boolean())
        return;
    if (!value.is_object())
        throw ServerError(path + " must be a schema object or boolean");
    if (auto type = value.find("type"); type != value.end())
        validateSchemaType(*type, path + "/type");
    for (std::string_view keyword : oneSchemaKeywords) {
        if (auto member = value.find(keyword); member != value.end())
            validateSchemaSyntax(*member, path + "/" + std::string(keyword));
    }
    for (std::string_view keyword : schemaArrayKeywords) {
        auto member = value.find(keyword);
        if (member == value.end())
            continue;
        if (!member->is_array() || member->empty())
            throw ServerError(path + "/" + std::string(keyword) + " must be a non-empty schema array");
        for (std::size_t index = 0; index < member->size(); ++index)
            validateSchemaSyntax((*member)[index], path + "/" + std::string(keyword) + "/" + std::to_string(index));
    }
    for (std::string_view keyword : schemaMapKeywords) {
        auto member = value.find(keyword);
        if (member == value.end())
            continue;
        if (!member->is_object())
            throw ServerError(path + "/" + std::string(keyword) + " must be a schema map");
        for (const auto& [name, schema] : member->items())
            validateSchemaSyntax(schema, path + "/" + std::string(keyword) + "/" + name);
    }
}

}
