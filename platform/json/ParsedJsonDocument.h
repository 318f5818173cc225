#pragma once

#include "platform/json/CodingError.h"
#include "platform/json/JsonParsing.h"
#include "platform/json/KeyedReader.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace kestrovane {

// JSON text parsed once, where the arrays at the given member paths (object keys from the top, no array
// indices) may be kept in the parser's compact form instead of becoming part of the tree of values.
// Such an array is read one element at a time: an hour of pointer samples would otherwise exist as
// several hundred thousand maps at once, which costs far more than the parse itself.
//
// An array kept aside is absent from value(), as if its key were missing; readers that were given
// the document look for it there first. Whether an array is kept aside is the parser's choice (a
// document it cannot read quickly, or one with a duplicate key, keeps everything in the tree), so a
// reader must handle both places.
class ParsedJsonDocument {
public:
    // Fails exactly as parseJson does, with the same errors.
    ParsedJsonDocument(std::string_view text, std::vector<CodingPath> detachedArrayPaths,
        std::size_t maximumDepth = defaultMaximumJsonDepth);
    ~ParsedJsonDocument();
    ParsedJsonDocument(ParsedJsonDocument&&) noexcept;
    ParsedJsonDocument& operator=(ParsedJsonDocument&&) noexcept;

    const nlohmann::json& value() const;
    // Moves the tree out; the arrays kept aside stay readable.
    nlohmann::json takeValue();

    bool hasDetachedArray(const CodingPath&) const;

    // Reads the array kept aside at path with `decodeElement(const nlohmann::json&, const CodingPath&)`,
    // as readArray reads one in the tree: each element with its own coding path. None when no array
    // was kept aside at path.
    template<typename Decode>
    auto readDetachedArray(const CodingPath& path, Decode&& decodeElement) const
    {
        using Element = std::decay_t<decltype(decodeElement(std::declval<const nlohmann::json&>(), path))>;
        std::optional<std::vector<Element>> elements;
        visitDetachedArray(
            path, [&](std::size_t count) { elements.emplace().reserve(count); },
            [&](const nlohmann::json& element, const CodingPath& elementPath) { elements->push_back(decodeElement(element, elementPath)); });
        return elements;
    }

private:
    // Calls begin with the element count, then visit with each element in turn.
    void visitDetachedArray(const CodingPath&, const std::function<void(std::size_t)>& begin,
        const std::function<void(const nlohmann::json&, const CodingPath&)>& visit) const;

    struct State;
    std::unique_ptr<State> m_state;
};

// Reads the array member `key` of the object `reader` reads, wherever the parse put it: kept aside in
// `document` when one is given and holds it, otherwise in the tree. None when it is absent or null.
template<typename Decode>
auto readArrayMemberIfPresent(const KeyedReader& reader, std::string_view key, const ParsedJsonDocument* document, Decode&& decodeElement)
{
    if (document) {
        if (auto elements = document->readDetachedArray(reader.pathFor(key), decodeElement))
            return elements;
    }
    return reader.decodeIfPresent(key, [&](const nlohmann::json& array, const CodingPath& path) { return readArray(array, path, decodeElement); });
}

}
