#include "mcp-server/contract/Snapshot.h"

#include "mcp-server/common/Quoted.h"
#include "mcp-server/contract/SnapshotDecoding.h"
#include "mcp-server/strictjson/TokenReader.h"
#include "mcp-server/strictjson/Validate.h"
#include "platform/text/UnicodeScalars.h"

#include <set>

namespace kestrovane::mcpserver::contract {

using common::ServerError;
using strictjson::Token;
using strictjson::TokenReader;

namespace {

bool isLowerNameCharacter(char byte)
{
    return (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '_' || byte == '.' || byte == '-';
}

bool isNameCharacter(char byte)
{
    return isLowerNameCharacter(byte) || (byte >= 'A' && byte <= 'Z');
}

template<typename Allowed>
bool isBoundedName(std::string_view name, Allowed allowed)
{
    if (name.empty() || name.size() > maximumNameBytes)
        return false;
    for (char byte : name) {
        if (!allowed(byte))
            return false;
    }
    return true;
}

bool isBoundedText(std::string_view text, std::size_t maximumCharacters)
{
    auto characters = UnicodeScalars::count(text);
    return characters && *characters <= maximumCharacters;
}

// The schema text must be one strict JSON value; an absent schema (empty text) fails here too.
void requireStrictSchema(std::string_view schema, std::string_view word, std::string_view tool)
{
    if (schema.size() > maximumSchemaBytes)
        throw ServerError("tool " + common::quoted(tool) + " " + std::string(word) + " schema exceeds its configured limit");
    try {
        strictjson::validate(schema);
    } catch (const ServerError& error) {
        throw ServerError::wrapping("tool " + common::quoted(tool) + " has ambiguous " + std::string(word) + " schema: ", error);
    }
}

void checkIdentity(const Tool& tool, std::size_t index, std::set<std::string>& names)
{
    if (tool.name.empty() || tool.title.empty() || tool.description.empty())
        throw ServerError("tool " + std::to_string(index) + " is missing identity metadata");
    if (!isBoundedName(tool.name, isNameCharacter))
        throw ServerError("tool " + std::to_string(index) + " has invalid MCP name " + common::quoted(tool.name));
    if (!isBoundedText(tool.title, maximumTitleCharacters))
        throw ServerError("tool " + common::quoted(tool.name) + " has an invalid or oversized title");
    if (!isBoundedText(tool.description, maximumDescriptionCharacters))
        throw ServerError("tool " + common::quoted(tool.name) + " has an invalid or oversized description");
    if (!names.insert(tool.name).second)
        throw ServerError("duplicate tool name " + common::quoted(tool.name));
}

void checkWireCommands(const Tool& tool, std::set<std::string>& wireCommands)
{
    if (tool.wireCommands.empty())
        throw ServerError("tool " + common::quoted(tool.name) + " has no wire commands");
    for (const auto& command : tool.wireCommands) {
        if (!isBoundedName(command, isLowerNameCharacter))
            throw ServerError("tool " + common::quoted(tool.name) + " has invalid wire command " + common::quoted(command));
        if (!wireCommands.insert(command).second)
            throw ServerError("duplicate wire command " + common::quoted(command));
    }
}

void checkTools(const std::vector<DecodedTool>& tools)
{
    std::set<std::string> names;
    std::set<std::string> wireCommands;
    for (std::size_t index = 0; index < tools.size(); ++index) {
        const Tool& tool = tools[index].tool;
        checkIdentity(tool, index, names);
        if (!tools[index].hasAnnotations)
            throw ServerError("tool " + common::quoted(tool.name) + " is missing its MCP annotations");
        validateSchemaObject(tool.inputSchema, "input", tool.name);
        validateSchema(tool.outputSchema, "output", tool.name);
        checkWireCommands(tool, wireCommands);
    }
}

DecodedSnapshot decoded(std::string_view payload)
{
    // The text is strict already, so reading past its one value cannot fail.
    TokenReader reader(payload);
    std::string_view value = reader.skipValue();
    DecodedSnapshot snapshot;
    try {
        snapshot = decodeSnapshot(value);
    } catch (const ServerError& error) {
        throw ServerError::wrapping("decode automation contract: ", error);
    }
    try {
        requireJSONEOF(reader);
    } catch (const ServerError& error) {
        throw ServerError::wrapping("automation contract has trailing JSON: ", error);
    }
    return snapshot;
}

}

Snapshot parse(std::string_view payload)
{
    if (payload.size() > maximumContractBytes)
        throw ServerError("automation contract exceeds its configured limit: " + std::to_string(payload.size()) + " > "
            + std::to_string(maximumContractBytes));
    try {
        strictjson::validate(payload);
    } catch (const ServerError& error) {
        throw ServerError::wrapping("automation contract is ambiguous JSON: ", error);
    }
    DecodedSnapshot snapshot = decoded(payload);
    if (snapshot.contractVersion != "1")
        throw ServerError("unsupported automation contract version " + common::quoted(snapshot.contractVersion));
    if (!validImplementationVersion(snapshot.implementationVersion))
        throw ServerError("invalid Kestrovane implementation version " + common::quoted(snapshot.implementationVersion));
    if (snapshot.tools.empty())
        throw ServerError("automation contract has no tools");
    checkTools(snapshot.tools);
    Snapshot result { std::move(snapshot.contractVersion), std::move(snapshot.implementationVersion), {} };
    result.tools.reserve(snapshot.tools.size());
    for (auto& tool : snapshot.tools)
        result.tools.push_back(std::move(tool.tool));
    return result;
}

void requireJSONEOF(TokenReader& reader)
{
    if (reader.atEnd())
        return;
    reader.skipValue();
    throw ServerError(secondJSONValue);
}

bool validImplementationVersion(std::string_view version)
{
    if (version.empty() || version.size() > maximumImplementationVersionBytes || !UnicodeScalars::isValidUtf8(version))
        return false;
    int parts = 1;
    std::size_t runLength = 0;
    for (char byte : version) {
        if (byte == '.') {
            if (runLength == 0)
                return false;
            ++parts;
            runLength = 0;
        } else if (byte >= '0' && byte <= '9') {
            ++runLength;
        } else {
            return false;
        }
    }
    return parts == 3 && runLength > 0;
}

void validateSchemaObject(std::string_view schema, std::string_view word, std::string_view tool)
{
    requireStrictSchema(schema, word, tool);
    TokenReader reader(schema);
    Token first = reader.next();
    auto rootMustBeObject = [&] {
        return ServerError("tool " + common::quoted(tool) + " " + std::string(word) + " schema root must be an object");
    };
    if (first.kind == Token::Kind::Null)
        throw rootMustBeObject();
    if (first.kind != Token::Kind::BeginObject)
        throw ServerError::wrapping("tool " + common::quoted(tool) + " has invalid " + std::string(word) + " schema: ",
            ServerError("the schema is not a JSON object"));
    bool typeIsObject = false;
    while (reader.more()) {
        Token name = reader.next();
        std::string_view value = reader.skipValue();
        if (TokenReader::decodedString(name.raw) == "type")
            typeIsObject = value.starts_with('"') && TokenReader::decodedString(value) == "object";
    }
    if (!typeIsObject)
        throw rootMustBeObject();
}

void validateSchema(std::string_view schema, std::string_view word, std::string_view tool)
{
    if (schema.empty())
        throw ServerError("tool " + common::quoted(tool) + " is missing its " + std::string(word) + " schema");
    requireStrictSchema(schema, word, tool);
    TokenReader reader(schema);
    if (reader.next().kind == Token::Kind::Null)
        throw ServerError("tool " + common::quoted(tool) + " has a null " + std::string(word) + " schema");
}

}
