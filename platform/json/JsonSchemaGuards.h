#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace kestrovane {

// What our draft-7 schema validator (valijson) gets wrong, put right around it. The MCP server and
// the command-line tool's checks both go through these, so the two sides agree on every verdict.
namespace JsonSchemaGuards {

// The validator checks only the date and time formats, while agents' MCP clients also check "uuid":
// every "format": "uuid" gets an anchored 8-4-4-4-12 hexadecimal "pattern" beside it (either case).
nlohmann::json withUuidPatterns(nlohmann::json schema);

// The validator measures a string only up to its first U+0000, so length bounds go wrong for such
// strings: the path of the first string or member name that holds one, written from path as "$.name"
// and "$[i]", or nothing. A member name holding it is reported at its object's path.
std::optional<std::string> nulPath(const nlohmann::json& value, const std::string& path = "$");

}

}
