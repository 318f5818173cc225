#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace kestrovane::mcpserver::server {

// The sentence an agent reads when its arguments fail a tool's input schema: the first value the schema
// refuses, named by its path ("target.kind", "points[2]"), what the schema expects there and what came
// ("includeServerIdentity must be true or false, not "yes""). Read from the schema's own keywords (type,
// const, enum, required, additionalProperties, lengths, bounds, items, unions), so every tool is told the
// same way. Nothing when the walk finds no refusal the validator would make (a keyword it does not read).
std::optional<std::string> argumentSentence(const nlohmann::json& schema, const nlohmann::json& arguments);

}
