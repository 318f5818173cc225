#include "contract/AutomationJSONValue.h"

#include "platform/json/JsonParsing.h"
#include "platform/text/CanonicalEquivalence.h"
#include "platform/text/UnicodeScalars.h"

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

constexpr const char* nonFiniteNumber = "JSON numbers must be finite";

// Keeps the coding path of the value being visited: a component is pushed on the way in and popped
// on the way out, so a wide tree costs no copies of the path.
class PathComponent {
public:
    PathComponent(CodingPath& path, std::string component)
        : m_path(path)
    {
        m_path.push_back(std::move(component));
    }
    ~PathComponent() { m_path.pop_back(); }
    PathComponent(const PathComponent&) = delete;
    PathComponent& operator=(const PathComponent&) = delete;

private:
    CodingPath& m_path;
};

// Integral doubles go out as integers: schema validators do not count 128.0 as an integer.
nlohmann::ordered_json numberJson(double number)
{
    constexpr double twoToThe63 = 9223372036854775808.0;
    constexpr double twoToThe64 = 18446744073709551616.0;
    if (std::trunc(number) == number) {
        if (number >= -twoToThe63 && number < twoToThe63)
            return static_cast<std::int64_t>(number);
        if (number > 0 && number < twoToThe64)
            return static_cast<std::uint64_t>(number);
    }
    return number;
}

// Readers for parsed trees and for trees built in memory. The depth is checked here as well as in
// the parser, because a tree built in memory never went through the parser's limit.
template<typename Json>
AutomationJSONValue read(const Json& json, CodingPath& path, std::size_t depth)
{
    if (depth > defaultMaximumJsonDepth)
        throw CodingError(CodingError::Kind::dataCorrupted, path,
            "The JSON value nests deeper than " + std::to_string(defaultMaximumJsonDepth) + " levels.");
    switch (json.type()) {
    case nlohmann::json::value_t::null:
        return nullptr;
    case nlohmann::json::value_t::boolean:
        return json.template get<bool>();
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: {
        auto number = json.template get<double>();
        if (!std::isfinite(number))
            throw CodingError(CodingError::Kind::dataCorrupted, path, nonFiniteNumber);
        return number;
    }
    case nlohmann::json::value_t::string: {
        const auto& text = json.template get_ref<const std::string&>();
        if (!UnicodeScalars::isValidUtf8(text))
            throw CodingError(CodingError::Kind::dataCorrupted, path, AutomationJSONValue::nonUTF8String);
        return text;
    }
    case nlohmann::json::value_t::array: {
        AutomationJSONValue::Array items;
        items.reserve(json.size());
        for (std::size_t index = 0; index < json.size(); ++index) {
            PathComponent component(path, "Index " + std::to_string(index));
            items.push_back(read(json[index], path, depth + 1));
        }
        return items;
    }
    case nlohmann::json::value_t::object: {
        AutomationJSONValue::Object members;
        for (const auto& [key, value] : json.items()) {
            if (!UnicodeScalars::isValidUtf8(key))
                throw CodingError(CodingError::Kind::dataCorrupted, path, AutomationJSONValue::nonUTF8String);
            PathComponent component(path, key);
            members.insert_or_assign(key, read(value, path, depth + 1));
        }
        return members;
    }
    default:
        throw CodingError(CodingError::Kind::dataCorrupted, path, "Unsupported JSON value");
    }
}

bool objectsEqual(const AutomationJSONValue::Object& left, const AutomationJSONValue::Object& right)
{
    if (left.size() != right.size())
        return false;
    for (const auto& [key, value] : left) {
        auto match = right.find(key);
        if (match == right.end()) {
            // Keys are strings like any other: a key spelled in another canonical form is the same key.
            for (auto candidate = right.begin(); candidate != right.end(); ++candidate) {
                if (canonicallyEquivalent(candidate->first, key)) {
                    match = candidate;
                    break;
                }
            }
        }
        if (match == right.end() || !(match->second == value))
            return false;
    }
    return true;
}

}

std::optional<bool> AutomationJSONValue::boolean() const
{
    if (auto* value = std::get_if<bool>(&m_storage))
        return *value;
    return std::nullopt;
}

std::optional<double> AutomationJSONValue::number() const
{
    if (auto* value = std::get_if<double>(&m_storage))
        return *value;
    return std::nullopt;
}

const std::string* AutomationJSONValue::string() const
{
    return std::get_if<std::string>(&m_storage);
}

const AutomationJSONValue::Array* AutomationJSONValue::array() const
{
    return std::get_if<Array>(&m_storage);
}

const AutomationJSONValue::Object* AutomationJSONValue::object() const
{
    return std::get_if<Object>(&m_storage);
}

AutomationJSONValue::Array* AutomationJSONValue::array()
{
    return std::get_if<Array>(&m_storage);
}

AutomationJSONValue::Object* AutomationJSONValue::object()
{
    return std::get_if<Object>(&m_storage);
}

const AutomationJSONValue* AutomationJSONValue::member(std::string_view key) const
{
    const Object* members = object();
    if (!members)
        return nullptr;
    auto found = members->find(std::string(key));
    return found == members->end() ? nullptr : &found->second;
}

bool AutomationJSONValue::operator==(const AutomationJSONValue& other) const
{
    if (kind() != other.kind())
        return false;
    switch (kind()) {
    case Kind::boolean:
        return *boolean() == *other.boolean();
    case Kind::number:
        return *number() == *other.number();
    case Kind::string:
        return canonicallyEquivalent(*string(), *other.string());
    case Kind::array:
        return *array() == *other.array();
    case Kind::object:
        return objectsEqual(*object(), *other.object());
    case Kind::null:
        return true;
    }
    return false;
}

nlohmann::ordered_json AutomationJSONValue::toJson(const CodingPath& path) const
{
    CodingPath visited = path;
    return write(visited);
}

nlohmann::ordered_json AutomationJSONValue::write(CodingPath& path) const
{
    switch (kind()) {
    case Kind::boolean:
        return *boolean();
    case Kind::number: {
        double value = *number();
        if (!std::isfinite(value))
            throw CodingError(CodingError::Kind::invalidValue, path, nonFiniteNumber);
        return numberJson(value);
    }
    case Kind::string:
        if (!UnicodeScalars::isValidUtf8(*string()))
            throw CodingError(CodingError::Kind::invalidValue, path, nonUTF8String);
        return *string();
    case Kind::array: {
        auto result = nlohmann::ordered_json::array();
        const Array& items = *array();
        for (std::size_t index = 0; index < items.size(); ++index) {
            PathComponent component(path, "Index " + std::to_string(index));
            result.push_back(items[index].write(path));
        }
        return result;
    }
    case Kind::object: {
        auto result = nlohmann::ordered_json::object();
        for (const auto& [key, value] : *object()) {
            if (!UnicodeScalars::isValidUtf8(key))
                throw CodingError(CodingError::Kind::invalidValue, path, nonUTF8String);
            PathComponent component(path, key);
            result[key] = value.write(path);
        }
        return result;
    }
    case Kind::null:
        return nullptr;
    }
    return nullptr;
}

std::string AutomationJSONValue::serialized() const
{
    return toJson().dump();
}

AutomationJSONValue AutomationJSONValue::fromJson(const nlohmann::json& json, const CodingPath& path)
{
    CodingPath visited = path;
    return read(json, visited, 1);
}

AutomationJSONValue AutomationJSONValue::fromJson(const nlohmann::ordered_json& json, const CodingPath& path)
{
    CodingPath visited = path;
    return read(json, visited, 1);
}

AutomationJSONValue AutomationJSONValue::parse(std::string_view text)
{
    return fromJson(parseJson(text));
}

}
