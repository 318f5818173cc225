#include "mcp-server/contract/SnapshotDecoding.h"

#include "mcp-server/common/Quoted.h"
#include "mcp-server/strictjson/TokenReader.h"
#include "mcp-server/strictjson/Validate.h"

#include <algorithm>
#include <initializer_list>
#include <nlohmann/json.hpp>

namespace kestrovane::mcpserver::contract {

using common::ServerError;
using strictjson::Token;
using strictjson::TokenReader;
using Json = nlohmann::ordered_json;

namespace {

std::string memberName(const Token& token)
{
    return TokenReader::hasEscapes(token.raw) ? TokenReader::decodedString(token.raw)
                                              : std::string(token.raw.substr(1, token.raw.size() - 2));
}

// Each member of the object text with the exact text of its value.
template<typename Visit>
void forEachMember(std::string_view objectText, Visit visit)
{
    TokenReader reader(objectText);
    reader.next();
    while (reader.more()) {
        std::string name = memberName(reader.next());
        visit(name, reader.skipValue());
    }
}

template<typename Visit>
void forEachElement(std::string_view arrayText, Visit visit)
{
    TokenReader reader(arrayText);
    reader.next();
    while (reader.more())
        visit(reader.skipValue());
}

[[noreturn]] void mistyped(const std::string& path, std::string_view expected)
{
    throw ServerError(path + " must be " + std::string(expected));
}

void requireDeclared(const std::string& name, std::initializer_list<std::string_view> declared, const std::string& path)
{
    if (std::find(declared.begin(), declared.end(), name) == declared.end())
        throw ServerError("unknown member " + common::quoted(name) + " in " + path);
}

std::string decodeString(const Json& value, const std::string& path)
{
    if (value.is_null())
        return {};
    if (!value.is_string())
        mistyped(path, "a string");
    return value.get<std::string>();
}

std::vector<std::string> decodeStrings(const Json& value, const std::string& path)
{
    std::vector<std::string> strings;
    if (value.is_null())
        return strings;
    if (!value.is_array())
        mistyped(path, "an array of strings");
    for (std::size_t index = 0; index < value.size(); ++index)
        strings.push_back(decodeString(value[index], path + "[" + std::to_string(index) + "]"));
    return strings;
}

Json parsed(std::string_view text)
{
    try {
        return Json::parse(text);
    } catch (const nlohmann::json::exception& error) {
        throw ServerError(error.what());
    }
}

// Values are cut out of the text first and only then decoded, member by member: the schemas stay the
// parent's own bytes and are never decoded here, so nothing in them (a number beyond double range, say)
// can fail the snapshot before the schema checks name the tool.
DecodedTool decodeTool(std::string_view text, const std::string& path)
{
    DecodedTool decoded;
    if (text == "null")
        return decoded;
    if (!text.starts_with('{'))
        mistyped(path, "an object");
    Tool& tool = decoded.tool;
    forEachMember(text, [&](const std::string& key, std::string_view member) {
        requireDeclared(key,
            { "name", "title", "description", "inputSchema", "outputSchema", "annotations", "wireCommands" }, path);
        std::string memberPath = path + "." + key;
        if (key == "name")
            tool.name = decodeString(parsed(member), memberPath);
        else if (key == "title")
            tool.title = decodeString(parsed(member), memberPath);
        else if (key == "description")
            tool.description = decodeString(parsed(member), memberPath);
        else if (key == "inputSchema")
            tool.inputSchema = member;
        else if (key == "outputSchema")
            tool.outputSchema = member;
        else if (key == "wireCommands")
            tool.wireCommands = decodeStrings(parsed(member), memberPath);
        else if (member != "null") {
            tool.annotations = Annotations::fromJSON(member);
            decoded.hasAnnotations = true;
        }
    });
    return decoded;
}

std::vector<DecodedTool> decodeTools(std::string_view text)
{
    std::vector<DecodedTool> tools;
    if (text == "null")
        return tools;
    if (!text.starts_with('['))
        mistyped("$.tools", "an array");
    forEachElement(text, [&](std::string_view element) {
        tools.push_back(decodeTool(element, "$.tools[" + std::to_string(tools.size()) + "]"));
    });
    return tools;
}

}

Annotations Annotations::fromJSON(std::string_view text)
{
    strictjson::validate(text);
    Json value = parsed(text);
    if (!value.is_object())
        mistyped("annotations", "an object");
    for (const auto& [key, member] : value.items())
        requireDeclared(key, { "readOnlyHint", "destructiveHint", "idempotentHint", "openWorldHint" }, "annotations");
    auto hint = [&](const char* name) -> std::optional<bool> {
        auto member = value.find(name);
        if (member == value.end() || member->is_null())
            return std::nullopt;
        if (!member->is_boolean())
            mistyped(std::string("annotations.") + name, "a boolean");
        return member->get<bool>();
    };
    auto readOnly = hint("readOnlyHint");
    auto destructive = hint("destructiveHint");
    auto idempotent = hint("idempotentHint");
    auto openWorld = hint("openWorldHint");
    TokenReader reader(text);
    reader.skipValue();
    requireJSONEOF(reader);
    if (!readOnly || !destructive || !idempotent || !openWorld)
        throw ServerError("all MCP annotation hints must be explicit booleans");
    return { *readOnly, *destructive, *idempotent, *openWorld };
}

DecodedSnapshot decodeSnapshot(std::string_view text)
{
    DecodedSnapshot snapshot;
    if (text == "null")
        return snapshot;
    if (!text.starts_with('{'))
        mistyped("$", "an object");
    forEachMember(text, [&](const std::string& key, std::string_view member) {
        requireDeclared(key, { "contractVersion", "implementationVersion", "tools" }, "$");
        if (key == "contractVersion")
            snapshot.contractVersion = decodeString(parsed(member), "$.contractVersion");
        else if (key == "implementationVersion")
            snapshot.implementationVersion = decodeString(parsed(member), "$.implementationVersion");
        else
            snapshot.tools = decodeTools(member);
    });
    return snapshot;
}

}
