#include "mcp-server/server/ArgumentSentence.h"

#include "mcp-server/common/Quoted.h"
#include "mcp-server/server/ArgumentHint.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <nlohmann/json.hpp>
#include <vector>

namespace kestrovane::mcpserver::server {

using nlohmann::json;

// Named, so that the helpers meet no namesake of another file of a unity build.
namespace argumentSentenceParts {

using Found = std::optional<std::string>;

// A text longer than this is told by its length: the sentence names the value, it does not repeat it.
constexpr std::size_t longestQuotedValue = 80;

// "a, b or c" with "or" as the last separator; "a, b and c" with "and".
std::string joinedWith(const std::vector<std::string>& parts, std::string_view last)
{
    std::string text;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        if (index > 0)
            text += index + 1 == parts.size() ? " " + std::string(last) + " " : ", ";
        text += parts[index];
    }
    return text;
}

std::string alternatives(const std::vector<std::string>& parts) { return joinedWith(parts, "or"); }
std::string listed(const std::vector<std::string>& parts) { return joinedWith(parts, "and"); }

std::size_t scalarCount(const std::string& text)
{
    std::size_t count = 0;
    for (unsigned char byte : text)
        count += (byte & 0xC0) != 0x80;
    return count;
}

std::string plural(std::size_t count, std::string_view word)
{
    return std::to_string(count) + " " + std::string(word) + (count == 1 ? "" : "s");
}

// What came, as the agent sent it.
std::string described(const json& value)
{
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        return text.size() > longestQuotedValue ? "a string of " + plural(scalarCount(text), "character") : common::quoted(text);
    }
    if (value.is_object())
        return "an object";
    if (value.is_array())
        return "an array";
    return value.dump();
}

// A constant or enumerated value as the schema writes it.
std::string literal(const json& value)
{
    return value.is_string() ? common::quoted(value.get_ref<const std::string&>()) : described(value);
}

std::string fieldName(const std::string& path)
{
    return path.empty() ? "the arguments" : path;
}

std::string memberPath(const std::string& path, const std::string& name)
{
    return path.empty() ? name : path + "." + name;
}

const json* keyword(const json& schema, const char* name)
{
    if (!schema.is_object())
        return nullptr;
    auto found = schema.find(name);
    return found == schema.end() ? nullptr : &*found;
}

std::vector<std::string> typeNames(const json& schema)
{
    std::vector<std::string> names;
    const json* type = keyword(schema, "type");
    if (type && type->is_string())
        names.push_back(type->get<std::string>());
    else if (type && type->is_array()) {
        for (const auto& entry : *type) {
            if (entry.is_string())
                names.push_back(entry.get<std::string>());
        }
    }
    return names;
}

bool hasType(const json& value, const std::string& type)
{
    if (type == "boolean")
        return value.is_boolean();
    if (type == "string")
        return value.is_string();
    if (type == "integer") {
        if (value.is_number_integer())
            return true;
        const double number = value.is_number_float() ? value.get<double>() : NAN;
        return std::isfinite(number) && std::trunc(number) == number;
    }
    if (type == "number")
        return value.is_number();
    if (type == "object")
        return value.is_object();
    if (type == "array")
        return value.is_array();
    if (type == "null")
        return value.is_null();
    return true;
}

std::string expectedType(const std::string& type)
{
    if (type == "boolean")
        return "true or false";
    if (type == "integer")
        return "a whole number";
    if (type == "object" || type == "array")
        return "an " + type;
    if (type == "null")
        return "null";
    return "a " + type;
}

const json* shapesOf(const json& schema)
{
    for (const char* name : { "anyOf", "oneOf" }) {
        const json* shapes = keyword(schema, name);
        if (shapes && shapes->is_array() && !shapes->empty())
            return shapes;
    }
    return nullptr;
}

// What the schema asks for, in a few words; nothing when it says nothing a person could act on.
std::optional<std::string> expected(const json& schema)
{
    if (const json* constant = keyword(schema, "const"))
        return literal(*constant);
    if (const json* values = keyword(schema, "enum"); values && values->is_array() && !values->empty()) {
        std::vector<std::string> texts;
        for (const auto& value : *values)
            texts.push_back(literal(value));
        return texts.size() == 1 ? texts.front() : "one of " + alternatives(texts);
    }
    if (const json* format = keyword(schema, "format"); format && *format == "uuid")
        return std::string("a UUID returned by Kestrovane");
    if (auto types = typeNames(schema); !types.empty()) {
        std::vector<std::string> texts;
        for (const auto& type : types)
            texts.push_back(expectedType(type));
        return alternatives(texts);
    }
    if (const json* shapes = shapesOf(schema)) {
        std::vector<std::string> texts;
        for (const auto& shape : *shapes) {
            if (auto text = expected(shape))
                texts.push_back(*text);
        }
        if (!texts.empty())
            return alternatives(texts);
    }
    return std::nullopt;
}

std::string mustBe(const std::string& path, const std::string& what, const json& value)
{
    return fieldName(path) + " must be " + what + ", not " + described(value);
}

Found violation(const json& schema, const json& value, const std::string& path);

bool isUuid(const std::string& text)
{
    if (text.size() != 36)
        return false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const bool dash = index == 8 || index == 13 || index == 18 || index == 23;
        if (dash != (text[index] == '-') || (!dash && !std::isxdigit(static_cast<unsigned char>(text[index]))))
            return false;
    }
    return true;
}

Found stringViolation(const json& schema, const std::string& text, const json& value, const std::string& path)
{
    if (const json* format = keyword(schema, "format"); format && *format == "uuid") {
        if (!isUuid(text))
            return mustBe(path, "a UUID returned by Kestrovane", value);
        return std::nullopt;
    }
    const std::size_t count = scalarCount(text);
    if (const json* minimum = keyword(schema, "minLength"); minimum && minimum->is_number_unsigned() && count < minimum->get<std::size_t>()) {
        if (count == 0)
            return fieldName(path) + " must not be empty";
        return mustBe(path, "at least " + plural(minimum->get<std::size_t>(), "character") + " long", value);
    }
    if (const json* maximum = keyword(schema, "maxLength"); maximum && maximum->is_number_unsigned() && count > maximum->get<std::size_t>())
        return fieldName(path) + " must be at most " + plural(maximum->get<std::size_t>(), "character") + " long, not " + plural(count, "character");
    return std::nullopt;
}

Found numberViolation(const json& schema, double number, const json& value, const std::string& path)
{
    const auto bound = [&](const char* name) -> std::optional<double> {
        const json* limit = keyword(schema, name);
        return limit && limit->is_number() ? std::optional(limit->get<double>()) : std::nullopt;
    };
    const auto text = [&](const char* name) { return keyword(schema, name)->dump(); };
    if (auto minimum = bound("minimum"); minimum && number < *minimum)
        return mustBe(path, "at least " + text("minimum"), value);
    if (auto maximum = bound("maximum"); maximum && number > *maximum)
        return mustBe(path, "at most " + text("maximum"), value);
    if (auto minimum = bound("exclusiveMinimum"); minimum && number <= *minimum)
        return mustBe(path, "greater than " + text("exclusiveMinimum"), value);
    if (auto maximum = bound("exclusiveMaximum"); maximum && number >= *maximum)
        return mustBe(path, "less than " + text("exclusiveMaximum"), value);
    return std::nullopt;
}

std::vector<std::string> namesOf(const json* properties)
{
    std::vector<std::string> names;
    if (properties && properties->is_object()) {
        for (const auto& [name, property] : properties->items())
            names.push_back(name);
    }
    return names;
}

std::string unacceptedField(const json& schema, const std::string& path, const std::string& name, const std::vector<std::string>& accepted)
{
    std::string sentence = memberPath(path, name) + " is not a field " + (path.empty() ? "of this tool" : "of " + path);
    if (path.empty()) {
        const auto owners = nestedPropertyOwners(schema);
        if (auto owner = owners.find(name); owner != owners.end())
            sentence += " (it belongs inside " + alternatives(owner->second) + ")";
    }
    if (accepted.empty())
        return sentence + "; it takes no fields";
    return sentence + "; the accepted fields are " + listed(accepted);
}

Found objectViolation(const json& schema, const json& object, const std::string& path)
{
    const json* properties = keyword(schema, "properties");
    if (properties && !properties->is_object())
        properties = nullptr;
    if (const json* required = keyword(schema, "required"); required && required->is_array()) {
        for (const auto& entry : *required) {
            if (!entry.is_string() || object.contains(entry.get_ref<const std::string&>()))
                continue;
            const auto& name = entry.get_ref<const std::string&>();
            std::string sentence = memberPath(path, name) + " is missing";
            if (properties && properties->contains(name)) {
                if (auto what = expected((*properties)[name]))
                    sentence += "; it must be " + *what;
            }
            return sentence;
        }
    }
    const json* additional = keyword(schema, "additionalProperties");
    for (const auto& [name, member] : object.items()) {
        if (properties && properties->contains(name)) {
            if (auto found = violation((*properties)[name], member, memberPath(path, name)))
                return found;
            continue;
        }
        if (additional && additional->is_boolean() && !additional->get<bool>())
            return unacceptedField(schema, path, name, namesOf(properties));
        if (additional && additional->is_object()) {
            if (auto found = violation(*additional, member, memberPath(path, name)))
                return found;
        }
    }
    return std::nullopt;
}

Found arrayViolation(const json& schema, const json& array, const std::string& path)
{
    const json* minimum = keyword(schema, "minItems");
    if (minimum && minimum->is_number_unsigned() && array.size() < minimum->get<std::size_t>())
        return fieldName(path) + " must hold at least " + plural(minimum->get<std::size_t>(), "element") + ", not " + std::to_string(array.size());
    const json* maximum = keyword(schema, "maxItems");
    if (maximum && maximum->is_number_unsigned() && array.size() > maximum->get<std::size_t>())
        return fieldName(path) + " must hold at most " + plural(maximum->get<std::size_t>(), "element") + ", not " + std::to_string(array.size());
    const json* items = keyword(schema, "items");
    if (!items || !items->is_object())
        return std::nullopt;
    for (std::size_t index = 0; index < array.size(); ++index) {
        if (auto found = violation(*items, array[index], fieldName(path) + "[" + std::to_string(index) + "]"))
            return found;
    }
    return std::nullopt;
}

// A value that no shape of its union takes: the one field the chosen shape lacks, or the failure of the
// one shape of the value's type, or else what the union takes.
Found unionViolation(const json& schema, const json& value, const std::string& path)
{
    const json* shapes = shapesOf(schema);
    if (!shapes)
        return std::nullopt;
    std::vector<const json*> ofItsType;
    for (const auto& shape : *shapes) {
        if (!violation(shape, value, path))
            return std::nullopt;
        const auto types = typeNames(shape);
        if (types.empty() || std::any_of(types.begin(), types.end(), [&](const auto& type) { return hasType(value, type); }))
            ofItsType.push_back(&shape);
    }
    if (!path.empty()) {
        if (auto problem = unionProblemAt(schema, value, path); !problem.empty())
            return problem;
    }
    if (ofItsType.size() == 1)
        return violation(*ofItsType.front(), value, path);
    if (auto what = expected(schema))
        return mustBe(path, *what, value);
    return fieldName(path) + " matches none of the shapes it may take";
}

Found violation(const json& schema, const json& value, const std::string& path)
{
    if (schema.is_boolean())
        return schema.get<bool>() ? std::nullopt : std::optional(fieldName(path) + " is not accepted");
    if (!schema.is_object())
        return std::nullopt;
    if (auto found = unionViolation(schema, value, path))
        return found;
    if (const auto types = typeNames(schema); !types.empty()) {
        if (std::none_of(types.begin(), types.end(), [&](const auto& type) { return hasType(value, type); }))
            return mustBe(path, *expected(json { { "type", *keyword(schema, "type") } }), value);
    }
    if (const json* constant = keyword(schema, "const"); constant && *constant != value)
        return mustBe(path, literal(*constant), value);
    if (const json* values = keyword(schema, "enum"); values && values->is_array()) {
        if (std::find(values->begin(), values->end(), value) == values->end())
            return mustBe(path, *expected(json { { "enum", *values } }), value);
    }
    if (value.is_string())
        return stringViolation(schema, value.get_ref<const std::string&>(), value, path);
    if (value.is_number())
        return numberViolation(schema, value.get<double>(), value, path);
    if (value.is_object())
        return objectViolation(schema, value, path);
    if (value.is_array())
        return arrayViolation(schema, value, path);
    return std::nullopt;
}

}

std::optional<std::string> argumentSentence(const json& schema, const json& arguments)
{
    return argumentSentenceParts::violation(schema, arguments, "");
}

}
