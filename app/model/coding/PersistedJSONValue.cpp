#include "app/model/coding/PersistedJSONValue.h"

#include "app/model/coding/HashCombine.h"
#include "platform/json/JsonParsing.h"
#include "platform/json/JsonScalars.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

[[noreturn]] void failUnsupported(const CodingPath& path)
{
    throw CodingError(CodingError::Kind::dataCorrupted, path, "Unsupported JSON value");
}

// The path grows and shrinks as the walk goes, so no path is built for a value that reads fine.
PersistedJSONValue decodeValue(const nlohmann::json& value, CodingPath& path, std::size_t depth)
{
    using Type = nlohmann::json::value_t;
    if (depth > defaultMaximumJsonDepth)
        throw CodingError(CodingError::Kind::dataCorrupted, path,
            "The JSON value nests deeper than " + std::to_string(defaultMaximumJsonDepth) + " levels.");
    switch (value.type()) {
    case Type::null:
        return PersistedJSONValue::null();
    case Type::boolean:
        return PersistedJSONValue::boolean(value.get<bool>());
    case Type::string:
        return PersistedJSONValue::string(value.get_ref<const std::string&>());
    case Type::number_integer:
        return PersistedJSONValue::integer(value.get<std::int64_t>());
    case Type::number_unsigned: {
        // The parser gives every non-negative integer this kind; only those above the signed range stay unsigned.
        auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return PersistedJSONValue::integer(static_cast<std::int64_t>(number));
        return PersistedJSONValue::unsignedInteger(number);
    }
    case Type::number_float: {
        double number = value.get<double>();
        if (!std::isfinite(number))
            failUnsupported(path);
        return PersistedJSONValue::number(number);
    }
    case Type::array: {
        PersistedJSONValue::Array elements;
        elements.reserve(value.size());
        for (std::size_t index = 0; index < value.size(); ++index) {
            path.push_back("Index " + std::to_string(index));
            elements.push_back(decodeValue(value[index], path, depth + 1));
            path.pop_back();
        }
        return PersistedJSONValue::array(std::move(elements));
    }
    case Type::object: {
        PersistedJSONValue::Object members;
        for (const auto& item : value.items()) {
            path.push_back(item.key());
            members.emplace(item.key(), decodeValue(item.value(), path, depth + 1));
            path.pop_back();
        }
        return PersistedJSONValue::object(std::move(members));
    }
    case Type::binary:
    case Type::discarded:
        break;
    }
    failUnsupported(path);
}

nlohmann::json encodeValue(const PersistedJSONValue& value, CodingPath& path)
{
    using Kind = PersistedJSONValue::Kind;
    switch (value.kind()) {
    case Kind::boolean:
        return value.asBool();
    case Kind::string:
        return value.asString();
    case Kind::integer:
        return value.asInteger();
    case Kind::unsignedInteger:
        return value.asUnsignedInteger();
    case Kind::number:
        return requireFinite(value.asNumber(), path);
    case Kind::array: {
        nlohmann::json elements = nlohmann::json::array();
        std::size_t index = 0;
        for (const auto& element : value.asArray()) {
            path.push_back("Index " + std::to_string(index++));
            elements.push_back(encodeValue(element, path));
            path.pop_back();
        }
        return elements;
    }
    case Kind::object: {
        nlohmann::json members = nlohmann::json::object();
        for (const auto& [key, member] : value.asObject()) {
            path.push_back(key);
            members[key] = encodeValue(member, path);
            path.pop_back();
        }
        return members;
    }
    case Kind::sourceText:
        return parseJson(*value.asSourceText());
    case Kind::null:
        break;
    }
    return nullptr;
}

// The value a source text reads as; other values as they are.
PersistedJSONValue readValue(const PersistedJSONValue& value)
{
    if (value.kind() != PersistedJSONValue::Kind::sourceText)
        return value;
    return PersistedJSONValue::decode(parseJson(*value.asSourceText()));
}

}

PersistedJSONValue PersistedJSONValue::decode(const nlohmann::json& value, const CodingPath& path)
{
    CodingPath walk = path;
    return decodeValue(value, walk, 1);
}

nlohmann::json PersistedJSONValue::encode(const PersistedJSONValue& value, const CodingPath& path)
{
    CodingPath walk = path;
    return encodeValue(value, walk);
}

bool PersistedJSONValue::operator==(const PersistedJSONValue& other) const
{
    const bool isText = kind() == Kind::sourceText;
    const bool otherIsText = other.kind() == Kind::sourceText;
    if (!isText && !otherIsText)
        return m_value == other.m_value;
    if (isText && otherIsText && (asSourceText() == other.asSourceText() || *asSourceText() == *other.asSourceText()))
        return true;
    return readValue(*this) == readValue(other);
}

std::size_t hashValue(const PersistedJSONValue& value)
{
    using Kind = PersistedJSONValue::Kind;
    std::size_t seed = static_cast<std::size_t>(value.kind());
    switch (value.kind()) {
    case Kind::boolean:
        hashCombine(seed, value.asBool());
        break;
    case Kind::string:
        hashCombine(seed, value.asString());
        break;
    case Kind::integer:
        hashCombine(seed, value.asInteger());
        break;
    case Kind::unsignedInteger:
        hashCombine(seed, value.asUnsignedInteger());
        break;
    case Kind::number:
        hashCombine(seed, value.asNumber());
        break;
    case Kind::array:
        for (const auto& element : value.asArray())
            hashCombine(seed, hashValue(element));
        break;
    case Kind::object:
        hashCombine(seed, hashValue(value.asObject()));
        break;
    case Kind::sourceText:
        return hashValue(readValue(value));
    case Kind::null:
        break;
    }
    return seed;
}

std::size_t hashValue(const PersistedJSONValue::Object& object)
{
    std::size_t seed = object.size();
    for (const auto& [key, member] : object) {
        hashCombine(seed, key);
        hashCombine(seed, hashValue(member));
    }
    return seed;
}

}
