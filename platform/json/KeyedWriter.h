#pragma once

#include "platform/json/CodingError.h"
#include "platform/json/KeyedReader.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace kestrovane {

// Writes the members of one JSON object that the caller owns. Every double passes the finiteness check
// of requireFinite, so a value the file could not hold fails with invalidValue naming the member
// instead of turning into null. Writing a key twice replaces the earlier member.
class KeyedWriter {
public:
    // Makes the target an empty object unless it already is an object.
    explicit KeyedWriter(nlohmann::json& object, CodingPath = {});

    const CodingPath& codingPath() const { return m_codingPath; }
    CodingPath pathFor(std::string_view key) const;

    void writeString(std::string_view key, std::string_view value);
    void writeBool(std::string_view key, bool value);
    void writeDouble(std::string_view key, double value);
    void writeInt64(std::string_view key, std::int64_t value);
    void writeUInt64(std::string_view key, std::uint64_t value);
    // A value already encoded (and checked) by the caller.
    void writeJson(std::string_view key, nlohmann::json value);

    void writeDoubleIfPresent(std::string_view key, const std::optional<double>& value);
    void writeInt64IfPresent(std::string_view key, const std::optional<std::int64_t>& value);

    // Writes a member with an encoding function `nlohmann::json encode(const T&, const CodingPath&)`.
    template<typename T, typename Encode>
    void encode(std::string_view key, const T& value, Encode&& encodeValue)
    {
        writeJson(key, encodeValue(value, pathFor(key)));
    }

    template<typename T, typename Encode>
    void encodeIfPresent(std::string_view key, const std::optional<T>& value, Encode&& encodeValue)
    {
        if (value)
            encode(key, *value, encodeValue);
    }

private:
    nlohmann::json& m_object;
    CodingPath m_codingPath;
};

// Encodes every element with `encodeElement(const T&, const CodingPath&) -> nlohmann::json` into an
// array, each element with its own coding path.
template<typename T, typename Encode>
auto encodeArray(const std::vector<T>& elements, const CodingPath& path, Encode&& encodeElement)
{
    using Json = std::decay_t<decltype(encodeElement(std::declval<const T&>(), path))>;
    Json array = Json::array();
    for (std::size_t index = 0; index < elements.size(); ++index)
        array.push_back(encodeElement(elements[index], elementPath(path, index)));
    return array;
}

}
