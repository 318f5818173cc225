#include "platform/json/JsonParsing.h"

#include "platform/json/CodingError.h"

#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace kestrovane {

namespace {

struct TooDeep { };

}

nlohmann::json parseJson(std::string_view text, std::size_t maximumDepth)
{
    // The parser reports the number of open containers before entering a new one; refusing there
    // stops the build of the value before it gets deep.
    auto limitDepth = [maximumDepth](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        bool opens = event == nlohmann::json::parse_event_t::object_start
            || event == nlohmann::json::parse_event_t::array_start;
        if (opens && static_cast<std::size_t>(depth) >= maximumDepth)
            throw TooDeep {};
        return true;
    };
    try {
        return nlohmann::json::parse(text.begin(), text.end(), limitDepth);
    } catch (const TooDeep&) {
        throw CodingError(CodingError::Kind::dataCorrupted, {},
            "The JSON text nests deeper than " + std::to_string(maximumDepth) + " levels.");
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
