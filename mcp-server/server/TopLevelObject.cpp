#include "mcp-server/server/TopLevelObject.h"

#include "mcp-server/strictjson/Compact.h"
#include "mcp-server/strictjson/JsonString.h"
#include "mcp-server/strictjson/TokenReader.h"

namespace kestrovane::mcpserver::server {

using common::ServerError;
using strictjson::Token;
using strictjson::TokenReader;

void forEachTopLevelMember(std::string_view json, const std::function<void(const std::string& name, std::string_view value)>& visit)
{
    TokenReader reader(json);
    if (reader.next().kind != Token::Kind::BeginObject)
        throw ServerError(notAnObject);
    while (reader.more()) {
        const Token name = reader.next();
        if (name.kind != Token::Kind::String)
            throw ServerError(nonStringMemberName);
        const std::string decoded = TokenReader::decodedString(name.raw);
        visit(decoded, reader.skipValue());
    }
    if (reader.next().kind != Token::Kind::EndObject)
        throw ServerError(unterminatedObject);
}

void appendJSONMember(std::string& object, std::string_view name, std::string_view value)
{
    if (object.back() != '{')
        object += ',';
    object += strictjson::jsonString(name);
    object += ':';
    object += strictjson::compacted(value);
}

std::string rewriteTopLevelObject(std::string_view json, const std::set<std::string>& drop,
    const std::map<std::string, std::string>& overrides)
{
    std::string rewritten = "{";
    rewritten.reserve(json.size() + 1);
    std::set<std::string> used;
    forEachTopLevelMember(json, [&](const std::string& name, std::string_view value) {
        if (drop.contains(name))
            return;
        if (const auto override = overrides.find(name); override != overrides.end()) {
            appendJSONMember(rewritten, name, override->second);
            used.insert(name);
        } else {
            appendJSONMember(rewritten, name, value);
        }
    });
    for (const auto& [name, value] : overrides) {
        if (!used.contains(name))
            appendJSONMember(rewritten, name, value);
    }
    return rewritten + "}";
}

std::map<std::string, std::string> topLevelStrings(std::string_view json)
{
    std::map<std::string, std::string> strings;
    try {
        forEachTopLevelMember(json, [&](const std::string& name, std::string_view value) {
            if (value.front() == '"')
                strings[name] = TokenReader::decodedString(value);
        });
    } catch (const ServerError&) {
        return {};
    }
    return strings;
}

}
