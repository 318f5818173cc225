#include "platform/json/JsonParsing.h"

#include "platform/json/ParsedJsonDocument.h"

#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace kestrovane {

nlohmann::json parseJson(std::string_view text, std::size_t maximumDepth)
{
    return ParsedJsonDocument(text, {}, maximumDepth).takeValue();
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
