#include "contract/AutomationJSONValue.h"

#include "platform/json/JsonParsing.h"
#include "platform/json/JsonText.h"
#include "platform/json/JsonTreeReceiver.h"
#include "platform/text/CanonicalEquivalence.h"
#include "platform/text/UnicodeScalars.h"

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <type_traits>
#include <utility>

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

// Integral doubles go out as integers: schema validators do not count 128.0 as an integer. Gives
// what `write` gives for the number as an std::int64_t, an std::uint64_t or the double itself.
template<typename Write>
auto writeNumber(double number, Write&& write)
{
    constexpr double twoToThe63 = 9223372036854775808.0;
    constexpr double twoToThe64 = 18446744073709551616.0;
    if (std::trunc(number) == number) {
        if (number >= -twoToThe63 && number < twoToThe63)
            return write(static_cast<std::int64_t>(number));
        if (number > 0 && number < twoToThe64)
            return write(static_cast<std::uint64_t>(number));
    }
    return write(number);
}

nlohmann::ordered_json numberJson(double number)
{
    return writeNumber(number, [](auto written) { return nlohmann::ordered_json(written); });
}

double checkedWrittenNumber(double number, const CodingPath& path)
{
    if (!std::isfinite(number))
        throw CodingError(CodingError::Kind::invalidValue, path, nonFiniteNumber);
    return number;
}

const std::string& checkedWrittenText(const std::string& text, const CodingPath& path)
{
    if (!UnicodeScalars::isValidUtf8(text))
        throw CodingError(CodingError::Kind::invalidValue, path, AutomationJSONValue::nonUTF8String);
    return text;
}

void checkDepth(std::size_t depth, const CodingPath& path)
{
    if (depth > defaultMaximumJsonDepth)
        throw CodingError(CodingError::Kind::dataCorrupted, path,
            "The JSON value nests deeper than " + std::to_string(defaultMaximumJsonDepth) + " levels.");
}

std::string_view checkedReadText(std::string_view text, const CodingPath& path)
{
    if (!UnicodeScalars::isValidUtf8(text))
        throw CodingError(CodingError::Kind::dataCorrupted, path, AutomationJSONValue::nonUTF8String);
    return text;
}

std::string indexComponent(std::size_t index)
{
    return "Index " + std::to_string(index);
}

// Readers for parsed trees and for trees built in memory. The depth is checked here as well as in
// the parser, because a tree built in memory never went through the parser's limit.
template<typename Json>
AutomationJSONValue read(const Json& json, CodingPath& path, std::size_t depth)
{
    checkDepth(depth, path);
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
    case nlohmann::json::value_t::string:
        return std::string(checkedReadText(json.template get_ref<const std::string&>(), path));
    case nlohmann::json::value_t::array: {
        AutomationJSONValue::Array items;
        items.reserve(json.size());
        for (std::size_t index = 0; index < json.size(); ++index) {
            PathComponent component(path, indexComponent(index));
            items.push_back(read(json[index], path, depth + 1));
        }
        return items;
    }
    case nlohmann::json::value_t::object: {
        AutomationJSONValue::Object members;
        for (const auto& [key, value] : json.items()) {
            checkedReadText(key, path);
            PathComponent component(path, key);
            members.insert_or_assign(key, read(value, path, depth + 1));
        }
        return members;
    }
    default:
        throw CodingError(CodingError::Kind::dataCorrupted, path, "Unsupported JSON value");
    }
}

// Builds the value straight from the parser, with the checks and failures of `read` in the same order:
// a path component is pushed where `read` pushes one, and each value is checked as it begins.
class ValueBuilder final : public JsonTreeReceiver {
public:
    AutomationJSONValue take() { return std::move(m_result); }

    void null() override
    {
        beginValue();
        place(nullptr);
    }
    void boolean(bool value) override
    {
        beginValue();
        place(value);
    }
    void number(double value) override
    {
        beginValue();
        if (!std::isfinite(value))
            throw CodingError(CodingError::Kind::dataCorrupted, m_path, nonFiniteNumber);
        place(value);
    }
    void string(std::string_view text) override
    {
        beginValue();
        place(std::string(checkedReadText(text, m_path)));
    }
    void beginArray(std::size_t count) override
    {
        beginValue();
        AutomationJSONValue::Array items;
        items.reserve(count);
        m_open.push_back({ std::move(items), {} });
    }
    void beginObject(std::size_t) override
    {
        beginValue();
        m_open.push_back({ AutomationJSONValue::Object {}, {} });
    }
    void key(std::string_view key) override
    {
        m_open.back().key.assign(checkedReadText(key, m_path));
        m_path.push_back(m_open.back().key);
    }
    void endArray() override { closeContainer(); }
    void endObject() override { closeContainer(); }

private:
    struct Open {
        AutomationJSONValue value;
        std::string key;
    };

    // An element of an array gets its index in the path here; a member got its key there from `key`.
    void beginValue()
    {
        if (!m_open.empty() && m_open.back().value.array())
            m_path.push_back(indexComponent(m_open.back().value.array()->size()));
        checkDepth(m_open.size() + 1, m_path);
    }

    void place(AutomationJSONValue value)
    {
        if (m_open.empty()) {
            m_result = std::move(value);
            return;
        }
        Open& parent = m_open.back();
        if (auto* items = parent.value.array()) {
            items->push_back(std::move(value));
        } else {
            auto* members = parent.value.object();
            members->emplace_hint(members->end(), std::move(parent.key), std::move(value));
        }
        m_path.pop_back();
    }

    void closeContainer()
    {
        AutomationJSONValue value = std::move(m_open.back().value);
        m_open.pop_back();
        place(std::move(value));
    }

    std::vector<Open> m_open;
    CodingPath m_path;
    AutomationJSONValue m_result;
};

// The compact text toJson().dump() gives, written straight from the value, failing where `write` fails.
void appendText(std::string& out, const AutomationJSONValue& value, CodingPath& path)
{
    using Kind = AutomationJSONValue::Kind;
    switch (value.kind()) {
    case Kind::boolean:
        out += *value.boolean() ? "true" : "false";
        return;
    case Kind::number:
        writeNumber(checkedWrittenNumber(*value.number(), path), [&](auto written) {
            if constexpr (std::is_same_v<decltype(written), double>)
                appendJsonFloat(out, written);
            else
                appendJsonInteger(out, written);
        });
        return;
    case Kind::string:
        appendJsonString(out, checkedWrittenText(*value.string(), path));
        return;
    case Kind::array: {
        out += '[';
        const auto& items = *value.array();
        for (std::size_t index = 0; index < items.size(); ++index) {
            if (index > 0)
                out += ',';
            PathComponent component(path, indexComponent(index));
            appendText(out, items[index], path);
        }
        out += ']';
        return;
    }
    case Kind::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : *value.object()) {
            if (!first)
                out += ',';
            first = false;
            appendJsonString(out, checkedWrittenText(key, path));
            out += ':';
            PathComponent component(path, key);
            appendText(out, member, path);
        }
        out += '}';
        return;
    }
    case Kind::null:
        out += "null";
        return;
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
    case Kind::number:
        return numberJson(checkedWrittenNumber(*number(), path));
    case Kind::string:
        return checkedWrittenText(*string(), path);
    case Kind::array: {
        auto result = nlohmann::ordered_json::array();
        const Array& items = *array();
        for (std::size_t index = 0; index < items.size(); ++index) {
            PathComponent component(path, indexComponent(index));
            result.push_back(items[index].write(path));
        }
        return result;
    }
    case Kind::object: {
        auto result = nlohmann::ordered_json::object();
        for (const auto& [key, value] : *object()) {
            checkedWrittenText(key, path);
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
    std::string text;
    CodingPath path;
    appendText(text, *this, path);
    return text;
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
    // Straight from the parser into the value; only a text the fast parser does not read goes through
    // the careful parse and its tree, which also gives the failure its description.
    ValueBuilder builder;
    if (receiveParsedJson(text, builder))
        return builder.take();
    return fromJson(parseJson(text));
}

}
