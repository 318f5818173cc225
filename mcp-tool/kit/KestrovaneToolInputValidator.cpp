#include "mcp-tool/kit/KestrovaneToolInputValidator.h"

#include "contract/AutomationMCPToolSchemas.h"
#include "platform/text/NumberText.h"
#include "platform/text/UnicodeScalars.h"
#include "platform/uuid/Uuid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>

namespace kestrovane::mcp::KestrovaneToolInputValidator {

namespace {

using Value = AutomationJSONValue;
using Kind = Value::Kind;
using Names = std::vector<std::string>;
using Schema = KestrovaneCompiledSchema;

[[noreturn]] void fail(const std::string& path, const std::string& text)
{
    throw KestrovaneBridgeError(KestrovaneBridgeError::Code::invalidArguments, path + text);
}

std::string_view kindName(Kind kind)
{
    switch (kind) {
    case Kind::boolean:
        return "boolean";
    case Kind::number:
        return "number";
    case Kind::string:
        return "string";
    case Kind::array:
        return "array";
    case Kind::object:
        return "object";
    case Kind::null:
        return "null";
    }
    return "null";
}

std::string joined(const Names& texts, std::string_view separator)
{
    std::string result;
    for (const std::string& text : texts) {
        if (!result.empty())
            result += separator;
        result += text;
    }
    return result;
}

void validateType(const std::string& type, const Value& value, const std::string& path)
{
    const std::string_view kind = kindName(value.kind());
    bool matches = kind == type;
    if (value.kind() == Kind::number && type == "integer") {
        const double number = *value.number();
        matches = std::isfinite(number) && std::trunc(number) == number;
    }
    if (!matches)
        fail(path, " must be a JSON " + type + ", not " + std::string(kind) + ".");
}

std::size_t scalarCount(const std::string& text)
{
    // Text that is not UTF-8 never gets this far through the parser; counted repaired all the same.
    if (auto count = UnicodeScalars::count(text))
        return *count;
    return *UnicodeScalars::count(UnicodeScalars::repaired(text));
}

void validateStringRules(const std::string& text, const Schema& rules, const std::string& path)
{
    if (rules.minLength || rules.maxLength) {
        const std::size_t count = scalarCount(text);
        if (auto minimum = rules.minLength; minimum && static_cast<double>(count) < static_cast<double>(*minimum))
            fail(path, " must contain at least " + std::to_string(*minimum) + " character(s).");
        if (auto maximum = rules.maxLength; maximum && static_cast<double>(count) > static_cast<double>(*maximum))
            fail(path, " must contain at most " + std::to_string(*maximum) + " Unicode scalar(s).");
    }
    if (rules.uuid && !Uuid::fromString(text))
        fail(path, " must be a UUID returned by Kestrovane.");
}

void validateNumberRules(double number, const Schema& rules, const std::string& path)
{
    if (!std::isfinite(number))
        fail(path, " must be a finite JSON number.");
    if (auto minimum = rules.minimum; minimum && *minimum > number)
        fail(path, " must be at least " + NumberText::shortest(*minimum) + ".");
    else if (auto maximum = rules.maximum; maximum && *maximum < number)
        fail(path, " must be at most " + NumberText::shortest(*maximum) + ".");
    else if (auto bound = rules.exclusiveMinimum; bound && *bound >= number)
        fail(path, " must be greater than " + NumberText::shortest(*bound) + ".");
}

void validateObjectRules(const Value& value, const Schema& rules, const std::string& path)
{
    const Value::Object* object = value.object();
    if (!object)
        fail(path, " must be a JSON object.");
    const Value* propertiesValue = rules.propertiesValue;
    const Value::Object* properties = rules.properties;

    Names missing;
    for (const std::string& name : rules.required) {
        if (object->contains(name))
            continue;
        std::string entry = name;
        const Value* property = propertiesValue ? propertiesValue->member(name) : nullptr;
        if (const Value* description = property ? property->member("description") : nullptr; description && description->string())
            entry += " (" + *description->string() + ")";
        missing.push_back(std::move(entry));
    }
    if (!missing.empty())
        fail(path, " is missing required field(s): " + joined(missing, "; ") + ".");

    if (rules.closed) {
        // The object's own order is ascending by UTF-8 bytes, which is ascending by code point.
        Names unsupported;
        for (const auto& [name, member] : *object) {
            if (!properties || !properties->contains(name))
                unsupported.push_back(name);
        }
        if (!unsupported.empty())
            fail(path, " contains unsupported field(s): " + joined(unsupported, ", ") + ".");
    }

    if (!properties)
        return;
    // Both in ascending name order, so one pass pairs each member with its property's schema.
    auto property = rules.propertySchemas.begin();
    for (const auto& [name, member] : *object) {
        while (property != rules.propertySchemas.end() && *property->first < name)
            ++property;
        if (property != rules.propertySchemas.end() && *property->first == name)
            validate(member, property->second, childPath(path, name));
    }
}

void validateArrayRules(const Value& value, const Schema& rules, const std::string& path)
{
    const Value::Array* array = value.array();
    if (!array)
        fail(path, " must be a JSON array.");
    const Schema& items = *rules.items;
    for (std::size_t index = 0; index < array->size(); ++index)
        validate((*array)[index], items, path + "[" + std::to_string(index) + "]");
}

const Value::Object* shapeProperties(const Value& shape)
{
    const Value* properties = shape.object() ? shape.member("properties") : nullptr;
    return properties ? properties->object() : nullptr;
}

// Whether validating the object against the schema would fail at one of its members (if not before):
// a member the schema requires is missing, or one a property fixes to another value is not. Told
// without building the failure, as an answer or an argument is held against the shapes it does not
// take on every call.
bool failsAtAMember(const Value& value, const Schema& schema)
{
    const Value::Object* object = value.object();
    if (!object || !schema.isObject)
        return false;
    for (const std::string* name : schema.requiredAsWritten) {
        if (!object->contains(*name))
            return true;
    }
    for (const auto& [name, constant] : schema.fixedMembers) {
        if (auto member = object->find(*name); member != object->end() && !(member->second == *constant))
            return true;
    }
    return false;
}

bool passes(const Value& value, const Schema& schema, const std::string& path)
{
    if (failsAtAMember(value, schema))
        return false;
    try {
        validate(value, schema, path);
        return true;
    } catch (const KestrovaneBridgeError&) {
        return false;
    }
}

// The texts a property of a shape is fixed to: a text "const", or failing that the texts of a
// non-empty "enum"; nothing when the property does not tell shapes apart.
std::optional<Names> allowedTexts(const Value& property)
{
    if (!property.object())
        return std::nullopt;
    if (const Value* constant = property.member("const"); constant && constant->string())
        return Names { *constant->string() };
    if (const Value* allowed = property.member("enum"); allowed && allowed->array()) {
        Names texts = Schema::texts(allowed);
        if (!texts.empty())
            return texts;
    }
    return std::nullopt;
}

bool isCandidate(const Value& value, const std::map<std::string, Names>& discriminators)
{
    for (const auto& [name, allowed] : discriminators) {
        const Value* member = value.member(name);
        if (!member || !member->string() || std::find(allowed.begin(), allowed.end(), *member->string()) == allowed.end())
            return false;
    }
    return true;
}

// The names every shape declares with an object schema, in ascending code-point order.
Names namesDeclaredByEveryShape(const Value::Array& shapes)
{
    Names common;
    for (std::size_t index = 0; index < shapes.size(); ++index) {
        const Value::Object* properties = shapeProperties(shapes[index]);
        if (!properties)
            return {};
        Names declared;
        for (const auto& [name, property] : *properties) {
            if (property.object() && (index == 0 || std::find(common.begin(), common.end(), name) != common.end()))
                declared.push_back(name);
        }
        common = std::move(declared);
    }
    return common;
}

// The shape the object's fixed members chose asks for a member the object lacks: that member, named
// with the choice that asks for it, is the whole story.
void throwMissingForShape(const Value& value, const Schema& shape, const std::string& path)
{
    const Value::Object* object = value.object();
    const Value::Object* properties = shapeProperties(*shape.source);
    if (!object || !properties)
        return;
    std::string choice;
    for (const auto& [name, property] : *properties) {
        const Value* constant = property.member("const");
        if (!constant || !constant->string() || !object->contains(name))
            continue;
        choice += choice.empty() ? " when " : " and ";
        choice += childPath(path, name) + " is \"" + *constant->string() + "\"";
    }
    for (const std::string& name : shape.required) {
        if (!object->contains(name))
            fail(childPath(path, name), " is required" + choice + ".");
    }
}

// An object none of whose shapes declares one of its members: that member is what is wrong, whatever
// else the shapes would ask.
void throwMemberNoShapeDeclares(const Value& value, const Schema& schema, const std::string& path)
{
    const Value::Object* object = value.object();
    if (!object)
        return;
    Names undeclared;
    for (const auto& [name, member] : *object) {
        bool declared = false;
        for (const Schema& shape : schema.oneOf) {
            const Value::Object* properties = shapeProperties(*shape.source);
            if (!shape.closed || (properties && properties->contains(name))) {
                declared = true;
                break;
            }
        }
        if (!declared)
            undeclared.push_back(name);
    }
    if (!undeclared.empty())
        fail(path, " contains unsupported field(s): " + joined(undeclared, ", ") + ".");
}

void throwDiscriminatedOneOfFailure(const Value& value, const Schema& schema, const std::string& path)
{
    if (!value.object())
        return;
    const Value::Array& alternatives = *schema.oneOfShapes;
    std::map<std::string, Names> allowedByName;
    std::vector<const Schema*> candidates;
    for (const Schema& shape : schema.oneOf) {
        const Value::Object* properties = shapeProperties(*shape.source);
        if (!properties)
            continue;
        std::map<std::string, Names> discriminators;
        for (const auto& [name, property] : *properties) {
            if (auto allowed = allowedTexts(property)) {
                Names& running = allowedByName[name];
                running.insert(running.end(), allowed->begin(), allowed->end());
                discriminators.emplace(name, std::move(*allowed));
            }
        }
        if (isCandidate(value, discriminators))
            candidates.push_back(&shape);
    }
    if (candidates.size() == 1) {
        throwMissingForShape(value, *candidates.front(), path);
        validate(value, *candidates.front(), path);
        return;
    }
    if (!candidates.empty())
        return;
    // A name shared by every shape but fixed by none has no words to offer, so it is passed over.
    for (const std::string& name : namesDeclaredByEveryShape(alternatives)) {
        auto allowed = allowedByName.find(name);
        if (allowed == allowedByName.end())
            continue;
        std::string suffix;
        if (const Value* member = value.member(name); !member)
            suffix = " (missing)";
        else if (member->string())
            suffix = " (got \"" + *member->string() + "\")";
        fail(childPath(path, name), " must be one of: " + joined(AutomationMCPToolSchemas::orderedUnique(allowed->second), ", ") + suffix + ".");
    }
}

void validateCombinations(const Value& value, const Schema& schema, const std::string& path)
{
    if (schema.excluded && passes(value, *schema.excluded, path))
        fail(path, " contains a disallowed combination of fields.");

    if (!schema.anyOf.empty()) {
        bool any = false;
        for (const Schema& alternative : schema.anyOf) {
            if ((any = passes(value, alternative, path)))
                break;
        }
        if (!any)
            fail(path, " does not satisfy any required field choice.");
    }

    if (!schema.oneOf.empty()) {
        std::size_t matches = 0;
        for (const Schema& alternative : schema.oneOf)
            matches += passes(value, alternative, path) ? 1 : 0;
        if (matches == 1)
            return;
        if (matches > 1)
            fail(path, " matches more than one allowed shape.");
        throwMemberNoShapeDeclares(value, schema, path);
        throwDiscriminatedOneOfFailure(value, schema, path);
        fail(path, " does not match any allowed shape.");
    }
}

}

std::string childPath(std::string_view path, std::string_view name)
{
    std::string child(path);
    child += ".";
    child += name;
    return child;
}

void validate(const AutomationJSONValue& value, const KestrovaneCompiledSchema& schema, const std::string& path)
{
    if (!schema.isObject)
        fail(path, " has an invalid Kestrovane input schema.");
    if (schema.type)
        validateType(*schema.type, value, path);
    if (schema.constant && !(value == *schema.constant))
        fail(path, " must equal the schema's fixed value.");
    if (const Value::Array* allowed = schema.allowed) {
        if (std::find(allowed->begin(), allowed->end(), value) == allowed->end())
            fail(path, " is not one of the allowed values.");
    }
    if (const std::string* text = value.string())
        validateStringRules(*text, schema, path);
    if (auto number = value.number())
        validateNumberRules(*number, schema, path);
    if (schema.hasObjectRules)
        validateObjectRules(value, schema, path);
    if (schema.items)
        validateArrayRules(value, schema, path);
    validateCombinations(value, schema, path);
}

void validate(const AutomationJSONValue& value, const AutomationJSONValue& schema, const std::string& path)
{
    validate(value, KestrovaneCompiledSchema(schema), path);
}

KestrovaneBridgeError controlCharacterFailure(std::string_view field, char32_t scalar)
{
    char hex[16];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(scalar));
    return KestrovaneBridgeError(KestrovaneBridgeError::Code::invalidArguments,
        std::string(field) + " must not contain control characters; found U+" + hex
            + ". Send the literal value without NUL, tab, newline, or other control characters.");
}

void requireNoNul(const AutomationJSONValue& value, const std::string& path)
{
    if (const std::string* text = value.string(); text && text->find('\0') != std::string::npos)
        throw controlCharacterFailure(path, 0);
    if (const Value::Array* array = value.array()) {
        for (std::size_t index = 0; index < array->size(); ++index)
            requireNoNul((*array)[index], path + "[" + std::to_string(index) + "]");
    }
    if (const Value::Object* object = value.object()) {
        for (const auto& [name, member] : *object) {
            if (name.find('\0') != std::string::npos)
                throw controlCharacterFailure(path, 0);
            requireNoNul(member, childPath(path, name));
        }
    }
}

}
