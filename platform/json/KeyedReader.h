#pragma once

#include "platform/json/CodingError.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace kestrovane {

// Reads the members of one JSON object, keeping the coding path so that every failure names the
// member it came from. A missing member and a null member are told apart: `required` reports the first
// as keyNotFound and the second as valueNotFound, while the `IfPresent` readers treat both as absent.
// The reader refers to the object; it must not outlive it.
class KeyedReader {
public:
    // Throws typeMismatch when the value is not an object.
    explicit KeyedReader(const nlohmann::json& value, CodingPath = {});

    const CodingPath& codingPath() const { return m_codingPath; }
    CodingPath pathFor(std::string_view key) const;

    // The member as stored, null included; nullptr when the key is missing.
    const nlohmann::json* member(std::string_view key) const;
    bool contains(std::string_view key) const { return member(key) != nullptr; }
    // Present and not null.
    bool hasValue(std::string_view key) const;

    const nlohmann::json& required(std::string_view key) const;
    // nullptr for a missing or null member.
    const nlohmann::json* ifPresent(std::string_view key) const;

    // Every key of the object, in the object's own order.
    std::vector<std::string> keys() const;

    std::string readString(std::string_view key) const;
    std::optional<std::string> readStringIfPresent(std::string_view key) const;
    bool readBool(std::string_view key) const;
    std::optional<bool> readBoolIfPresent(std::string_view key) const;
    double readDouble(std::string_view key) const;
    std::optional<double> readDoubleIfPresent(std::string_view key) const;
    std::int64_t readInt64(std::string_view key) const;
    std::optional<std::int64_t> readInt64IfPresent(std::string_view key) const;

    // Reads a member with a decoding function `T decode(const nlohmann::json&, const CodingPath&)`.
    template<typename Decode>
    auto decode(std::string_view key, Decode&& decodeValue) const
    {
        return decodeValue(required(key), pathFor(key));
    }

    template<typename Decode>
    auto decodeIfPresent(std::string_view key, Decode&& decodeValue) const
    {
        using Value = std::decay_t<decltype(decodeValue(required(key), pathFor(key)))>;
        const nlohmann::json* value = ifPresent(key);
        if (!value)
            return std::optional<Value> {};
        return std::optional<Value> { decodeValue(*value, pathFor(key)) };
    }

private:
    const nlohmann::json& m_object;
    CodingPath m_codingPath;
};

// The path of one array element, and its last component ("Index 3").
CodingPath elementPath(const CodingPath& arrayPath, std::size_t index);
std::string elementPathComponent(std::size_t index);

// Checks that a value is an array and returns its size; throws typeMismatch otherwise.
std::size_t requireArray(const nlohmann::json&, const CodingPath&);
const nlohmann::json& arrayElement(const nlohmann::json&, std::size_t index);

// Reads every element of an array with `decodeElement(const nlohmann::json&, const CodingPath&)`.
template<typename Decode>
auto readArray(const nlohmann::json& value, const CodingPath& path, Decode&& decodeElement)
{
    using Element = std::decay_t<decltype(decodeElement(value, path))>;
    std::size_t count = requireArray(value, path);
    std::vector<Element> elements;
    elements.reserve(count);
    // One path for all elements, its last component changed in place: long arrays make no copy each.
    CodingPath elementPath = path;
    elementPath.emplace_back();
    for (std::size_t index = 0; index < count; ++index) {
        elementPath.back() = elementPathComponent(index);
        elements.push_back(decodeElement(arrayElement(value, index), elementPath));
    }
    return elements;
}

}
