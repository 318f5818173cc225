#pragma once

#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

// What to tell an agent whose arguments failed validation, in terms of the tool's own fields.
namespace kestrovane::mcpserver::server {

// One sentence about the value at path ("target") that matches none of its union's shapes: the field
// the shape its fixed members chose asks for and the value lacks ("target.id is required when
// target.kind is "window""); empty when the schema is no union of object shapes or there is no such field.
std::string unionProblemAt(const nlohmann::json& schema, const nlohmann::json& value, const std::string& path);

// For each field of the schema's nested objects, the top-level fields whose objects take it, sorted.
std::map<std::string, std::vector<std::string>> nestedPropertyOwners(const nlohmann::json& schema);

}
