#pragma once

#include "platform/json/CodingError.h"
#include "platform/json/JsonParsing.h"
#include "platform/json/JsonSourceTextMembers.h"
#include "platform/json/KeyedReader.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace kestrovane {

// The bytes past the end of a text the fast parser may read.
inline constexpr std::size_t jsonParsingPadding = 64;

// The deepest nesting the fast parser is asked to accept. Deeper limits are rare; documents beyond
// this one take the careful path, which also keeps the tree building within a small stack.
inline constexpr std::size_t fastJsonParseDepthLimit = 1024;

// Reads the members of one object element of an array a ParsedJsonDocument kept aside, straight from
// the parser's form, with the interface and the scalar readers of KeyedReader. It reads only what it
// reads exactly as KeyedReader would and gives up on anything else (a required key missing or null,
// a repeated key, a value of another kind): the reading of that element then throws, and the caller
// reads the element through the tree instead, so that every failure is reported as the tree reports
// it. The decoding functions it calls are therefore given no coding path.
class DetachedObjectReader {
public:
    struct Members;
    explicit DetachedObjectReader(const Members& members)
        : m_members(members)
    {
    }

    std::optional<std::string> readStringIfPresent(std::string_view key) const;
    bool readBool(std::string_view key) const;
    double readDouble(std::string_view key) const;

    // The value type is a template parameter only so that this header needs no more than the
    // declaration of nlohmann::json: it is complete where the decoding is instantiated.
    template<typename Decode, typename Json = nlohmann::json>
    auto decode(std::string_view key, Decode&& decodeValue) const
    {
        return decodeValue(required<Json>(key), CodingPath {});
    }

    template<typename Decode, typename Json = nlohmann::json>
    auto decodeIfPresent(std::string_view key, Decode&& decodeValue) const
    {
        using Value = std::decay_t<decltype(decodeValue(required<Json>(key), CodingPath {}))>;
        if (!hasValue(key))
            return std::optional<Value> {};
        return std::optional<Value> { decodeValue(required<Json>(key), CodingPath {}) };
    }

private:
    // Present and not null.
    bool hasValue(std::string_view key) const;
    template<typename Json>
    Json required(std::string_view key) const;

    const Members& m_members;
};

template<>
nlohmann::json DetachedObjectReader::required<nlohmann::json>(std::string_view key) const;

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
    // Fails exactly as parseJson does, with the same errors. The parser reads up to
    // `jsonParsingPadding` bytes past the text's end; when `readableBytesAfterText` says that many
    // belong to the same buffer (spare capacity of a string, say), the text is parsed where it lies,
    // otherwise it is copied first. Those bytes are only read, never written.
    //
    // Members the `sourceTextRules` keep are read only as far as to know that they are JSON and kept as
    // their text (sourceTextMember); value() holds null in their place. A member nobody reads costs
    // no more than its text, however many values it holds.
    ParsedJsonDocument(std::string_view text, std::vector<CodingPath> detachedArrayPaths,
        std::size_t maximumDepth = defaultMaximumJsonDepth, std::size_t readableBytesAfterText = 0,
        const std::vector<JsonSourceTextRule>& sourceTextRules = {});
    ~ParsedJsonDocument();
    ParsedJsonDocument(ParsedJsonDocument&&) noexcept;
    ParsedJsonDocument& operator=(ParsedJsonDocument&&) noexcept;

    const nlohmann::json& value() const;
    // Moves the tree out; the arrays kept aside stay readable.
    nlohmann::json takeValue();

    bool hasDetachedArray(const CodingPath&) const;
    // The text of the member at path that a rule kept; none for any other.
    std::shared_ptr<const std::string> sourceTextMember(const CodingPath&) const;

    // Reads the array kept aside at path with `decodeElement(const nlohmann::json&, const CodingPath&)`,
    // as readArray reads one in the tree: each element with its own coding path. None when no array
    // was kept aside at path.
    template<typename Decode>
    auto readDetachedArray(const CodingPath& path, Decode&& decodeElement) const
    {
        using Element = std::decay_t<decltype(decodeElement(std::declval<const nlohmann::json&>(), path))>;
        std::optional<std::vector<Element>> elements;
        visitDetachedArray(
            path, [&](std::size_t count) { elements.emplace().reserve(count); }, nullptr,
            [&](const nlohmann::json& element, const CodingPath& elementPath) { elements->push_back(decodeElement(element, elementPath)); });
        return elements;
    }

    // Reads the array of objects kept aside at path into values of a type that codes itself with
    // `T::decode(const nlohmann::json&, const CodingPath&)` and, given any keyed reader,
    // `T::readMembers(const Reader&)`. Objects are read where the parse left them; each one the
    // DetachedObjectReader cannot read is read through T::decode instead, so the values and the
    // errors are those of reading the array from the tree. None when no array was kept aside at path.
    template<typename T>
    std::optional<std::vector<T>> readDetachedObjects(const CodingPath& path) const
    {
        std::optional<std::vector<T>> elements;
        visitDetachedArray(
            path, [&](std::size_t count) { elements.emplace().reserve(count); },
            [&](const DetachedObjectReader& reader) { elements->push_back(T::readMembers(reader)); },
            [&](const nlohmann::json& element, const CodingPath& elementPath) { elements->push_back(T::decode(element, elementPath)); });
        return elements;
    }

private:
    bool readCarved(std::string_view text, CarvedJsonText&, const std::vector<CodingPath>& detachedArrayPaths, std::size_t maximumDepth);
    void parse(std::string_view text, const std::vector<CodingPath>& detachedArrayPaths, std::size_t maximumDepth,
        std::size_t readableBytesAfterText);

    // Calls begin with the element count, then for each element in turn readObject (when given) and,
    // when that gives up or the element is no object, visit.
    void visitDetachedArray(const CodingPath&, const std::function<void(std::size_t)>& begin,
        const std::function<void(const DetachedObjectReader&)>& readObject,
        const std::function<void(const nlohmann::json&, const CodingPath&)>& visit) const;

    struct State;
    std::unique_ptr<State> m_state;
};

// Reads the array member `key` of the object `reader` reads into values of T (coded as
// readDetachedObjects asks), wherever the parse put it: kept aside in `document` when one is given and
// holds it, otherwise in the tree. None when it is absent or null.
template<typename T>
std::optional<std::vector<T>> readArrayMemberIfPresent(const KeyedReader& reader, std::string_view key, const ParsedJsonDocument* document)
{
    if (document) {
        if (auto elements = document->readDetachedObjects<T>(reader.pathFor(key)))
            return elements;
    }
    return reader.decodeIfPresent(key, [](const nlohmann::json& array, const CodingPath& path) {
        return readArray(array, path, [](const nlohmann::json& element, const CodingPath& elementPath) { return T::decode(element, elementPath); });
    });
}

}
