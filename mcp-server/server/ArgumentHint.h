#pragma once

#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

// What to tell an agent whose arguments failed validation, in terms of the tool's own fields.
namespace kestrovane::mcpserver::server {

// Empty when there is nothing to say: arguments that are not an object, or a schema without top-level
// properties. It never fails.
std::string argumentHint(std::string_view schema, std::string_view arguments);

// One sentence about an argument that matches none of its union's shapes: the field the shape its
// fixed members chose asks for and the value lacks ("target.id is required when target.kind is
// "window"."); empty when there is no such argument.
std::string argumentProblem(std::string_view schema, std::string_view arguments);
std::string unionProblem(const nlohmann::json& schema, const nlohmann::json& arguments);
// The same for one union schema and the value at path ("target").
std::string unionProblemAt(const nlohmann::json& schema, const nlohmann::json& value, const std::string& path);

// The steps of argumentHint.
std::vector<std::string> propertyNames(const nlohmann::json& schema);
std::map<std::string, std::vector<std::string>> nestedPropertyOwners(const nlohmann::json& schema);
std::vector<std::string> missingRequiredHints(const nlohmann::json& schema, const nlohmann::json& arguments);
std::vector<std::string> nestedObjectHints(const nlohmann::json& schema, const nlohmann::json& arguments);
std::string quoteAll(const std::vector<std::string>& names);

}
