#include "platform/json/KeyedReader.h"

#include "platform/json/JsonNumbers.h"
#include "platform/json/JsonScalars.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

KeyedReader::KeyedReader(const nlohmann::json& value, CodingPath codingPath)
    : m_object(value)
    , m_codingPath(std::move(codingPath))
{
    if (!value.is_object())
        throwTypeMismatch("a keyed object", value, m_codingPath);
}

CodingPath KeyedReader::pathFor(std::string_view key) const
{
    CodingPath path = m_codingPath;
    path.emplace_back(key);
    return path;
}

const nlohmann::json* KeyedReader::member(std::string_view key) const
{
    auto found = m_object.find(key);
    if (found == m_object.end())
        return nullptr;
    return &*found;
}

bool KeyedReader::hasValue(std::string_view key) const
{
    return ifPresent(key) != nullptr;
}

const nlohmann::json& KeyedReader::required(std::string_view key) const
{
    const nlohmann::json* value = member(key);
    if (!value)
        throw CodingError(CodingError::Kind::keyNotFound, pathFor(key),
            "No value associated with key \"" + std::string(key) + "\".");
    if (value->is_null())
        throw CodingError(CodingError::Kind::valueNotFound, pathFor(key),
            "Expected a value for key \"" + std::string(key) + "\" but found null instead.");
    return *value;
}

const nlohmann::json* KeyedReader::ifPresent(std::string_view key) const
{
    const nlohmann::json* value = member(key);
    if (!value || value->is_null())
        return nullptr;
    return value;
}

std::vector<std::string> KeyedReader::keys() const
{
    std::vector<std::string> keys;
    keys.reserve(m_object.size());
    for (const auto& item : m_object.items())
        keys.push_back(item.key());
    return keys;
}

namespace {

// Reads a scalar member with a reader given no path; a failure gets the member's path afterwards.
// The result and the error are those of reading with the path, but a path is built only on failure,
// which matters on long arrays of small objects.
template<typename Read>
auto readMember(const KeyedReader& reader, std::string_view key, const nlohmann::json& value, Read read)
{
    try {
        return read(value, CodingPath {});
    } catch (const CodingError& error) {
        throw CodingError(error.kind(), reader.pathFor(key), error.description());
    }
}

template<typename Read>
auto readMemberIfPresent(const KeyedReader& reader, std::string_view key, Read read)
{
    const nlohmann::json* value = reader.ifPresent(key);
    using Value = decltype(readMember(reader, key, *value, read));
    if (!value)
        return std::optional<Value> {};
    return std::optional<Value> { readMember(reader, key, *value, read) };
}

}

std::string KeyedReader::readString(std::string_view key) const
{
    return readMember(*this, key, required(key), kestrovane::readString);
}

std::optional<std::string> KeyedReader::readStringIfPresent(std::string_view key) const
{
    return readMemberIfPresent(*this, key, kestrovane::readString);
}

bool KeyedReader::readBool(std::string_view key) const
{
    return readMember(*this, key, required(key), kestrovane::readBool);
}

std::optional<bool> KeyedReader::readBoolIfPresent(std::string_view key) const
{
    return readMemberIfPresent(*this, key, kestrovane::readBool);
}

double KeyedReader::readDouble(std::string_view key) const
{
    return readMember(*this, key, required(key), kestrovane::readDouble);
}

std::optional<double> KeyedReader::readDoubleIfPresent(std::string_view key) const
{
    return readMemberIfPresent(*this, key, kestrovane::readDouble);
}

std::int64_t KeyedReader::readInt64(std::string_view key) const
{
    return readMember(*this, key, required(key), kestrovane::readInt64);
}

std::optional<std::int64_t> KeyedReader::readInt64IfPresent(std::string_view key) const
{
    return readMemberIfPresent(*this, key, kestrovane::readInt64);
}

CodingPath elementPath(const CodingPath& arrayPath, std::size_t index)
{
    CodingPath path = arrayPath;
    path.push_back(elementPathComponent(index));
    return path;
}

std::string elementPathComponent(std::size_t index)
{
    return "Index " + std::to_string(index);
}

std::size_t requireArray(const nlohmann::json& value, const CodingPath& path)
{
    if (!value.is_array())
        throwTypeMismatch("an array", value, path);
    return value.size();
}

const nlohmann::json& arrayElement(const nlohmann::json& value, std::size_t index)
{
    return value[index];
}

}
