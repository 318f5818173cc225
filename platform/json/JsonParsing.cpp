#include "platform/json/JsonParsing.h"

#include "platform/json/CodingError.h"

#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace kestrovane {

namespace {

// Whether brackets outside strings open more than maximumDepth containers at once. Up to the first
// error the parser would report, this depth is exactly the parser's, so the parser never gets deeper
// than what passed here. (The parser's own callback could check this too, but with a callback it
// slows down by orders of magnitude on large documents.)
bool nestsDeeperThan(std::string_view text, std::size_t maximumDepth)
{
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char character : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (character == '\\')
                escaped = true;
            else if (character == '"')
                inString = false;
            continue;
        }
        if (character == '"') {
            inString = true;
        } else if (character == '[' || character == '{') {
            if (++depth > maximumDepth)
                return true;
        } else if ((character == ']' || character == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

}

nlohmann::json parseJson(std::string_view text, std::size_t maximumDepth)
{
    if (nestsDeeperThan(text, maximumDepth))
        throw CodingError(CodingError::Kind::dataCorrupted, {},
            "The JSON text nests deeper than " + std::to_string(maximumDepth) + " levels.");
    try {
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& error) {
        throw CodingError(CodingError::Kind::dataCorrupted, {},
            std::string("The given data was not valid JSON: ") + error.what());
    }
}

std::size_t jsonDepth(const nlohmann::json& value)
{
    std::size_t deepest = 0;
    std::vector<std::pair<const nlohmann::json*, std::size_t>> pending { { &value, 1 } };
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        if (node->is_structured()) {
            for (const auto& child : *node)
                pending.emplace_back(&child, depth + 1);
        }
    }
    return deepest;
}

}
