#pragma once

#include "mcp-server/common/ServerError.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

// The members of a JSON object read as tokens, never decoded into a value, so that member order, number
// spellings and string escapes of what the application wrote survive whatever is done with the others.
namespace kestrovane::mcpserver::server {

inline constexpr common::ErrorIdentity notAnObject { "structured response is not a JSON object" };
inline constexpr common::ErrorIdentity nonStringMemberName { "structured response has a non-string member name" };
inline constexpr common::ErrorIdentity unterminatedObject { "structured response object is unterminated" };

// Each member of the object, in the text's order, with the raw text of its value. Throws one of the
// errors above, or the token reader's own.
void forEachTopLevelMember(std::string_view json, const std::function<void(const std::string& name, std::string_view value)>& visit);

// The object without the dropped members, each override (raw JSON) in place of the member of its name,
// and the overrides it did not have appended in ascending order of name. The output is compact.
std::string rewriteTopLevelObject(std::string_view json, const std::set<std::string>& drop,
    const std::map<std::string, std::string>& overrides = {});

// Appends `,"name":value` to an object under construction, without the comma for its first member.
void appendJSONMember(std::string& object, std::string_view name, std::string_view value);

// The string members of the object by name; empty for anything that is no object. Never fails.
std::map<std::string, std::string> topLevelStrings(std::string_view json);

}
