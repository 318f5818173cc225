#pragma once

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <string_view>

namespace kestrovane {

// Deep enough for every document we write; shallow enough that writing, comparing and freeing a
// parsed value (all recursive) stays far from the stack limit.
inline constexpr std::size_t defaultMaximumJsonDepth = 512;

// Parses UTF-8 JSON text. Malformed text, invalid UTF-8, numbers out of range and nesting deeper than
// maximumDepth all throw CodingError (dataCorrupted); nothing else escapes.
nlohmann::json parseJson(std::string_view text, std::size_t maximumDepth = defaultMaximumJsonDepth);

// The nesting depth of a value already in memory (a scalar is 1), counted without recursion.
std::size_t jsonDepth(const nlohmann::json&);

}
