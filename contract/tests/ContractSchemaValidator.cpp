#include "contract/tests/ContractSchemaValidator.h"

#include "contract/AutomationContractRegistry.h"

#include <nlohmann/json.hpp>
#include <valijson/adapters/nlohmann_json_adapter.hpp>
#include <valijson/schema.hpp>
#include <valijson/schema_parser.hpp>
#include <valijson/validation_results.hpp>
#include <valijson/validator.hpp>

namespace kestrovane::ContractSchemaValidator {

namespace {

constexpr const char* uuidPattern = "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$";

// The validator ignores "format"; a pattern says the same for "uuid".
AutomationJSONValue withUuidPatterns(AutomationJSONValue schema)
{
    if (auto* members = schema.object()) {
        for (auto& [key, member] : *members)
            member = withUuidPatterns(std::move(member));
        auto format = members->find("format");
        if (format != members->end() && format->second == AutomationJSONValue("uuid"))
            (*members)["pattern"] = uuidPattern;
    } else if (auto* items = schema.array()) {
        for (auto& item : *items)
            item = withUuidPatterns(std::move(item));
    }
    return schema;
}

std::optional<std::string> nulPath(const AutomationJSONValue& value, const std::string& path)
{
    if (auto* text = value.string())
        return text->find('\0') == std::string::npos ? std::nullopt : std::optional(path);
    if (auto* members = value.object()) {
        for (const auto& [key, member] : *members) {
            if (key.find('\0') != std::string::npos)
                return path;
            if (auto found = nulPath(member, path + "." + key))
                return found;
        }
    }
    if (auto* items = value.array()) {
        for (std::size_t index = 0; index < items->size(); ++index) {
            if (auto found = nulPath((*items)[index], path + "[" + std::to_string(index) + "]"))
                return found;
        }
    }
    return std::nullopt;
}

nlohmann::json asJson(const AutomationJSONValue& value)
{
    return nlohmann::json::parse(value.serialized());
}

std::string joined(const std::vector<std::string>& context)
{
    std::string path;
    for (const auto& part : context)
        path += part;
    return path;
}

}

bool loads(const AutomationJSONValue& schema)
{
    try {
        auto document = asJson(withUuidPatterns(schema));
        valijson::Schema parsed;
        valijson::SchemaParser parser(valijson::SchemaParser::kDraft7);
        valijson::adapters::NlohmannJsonAdapter adapter(document);
        parser.populateSchema(adapter, parsed);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::optional<std::string> violation(AutomationMCPToolName name, Schema which, const AutomationJSONValue& value)
{
    std::string tool(rawValue(name));
    auto definition = AutomationContractRegistry::tool(name);
    if (!definition)
        return "tool " + tool + ": not in the contract";
    if (which != Schema::output) {
        if (auto path = nulPath(value, "$"))
            return "tool " + tool + ": " + *path + ": a string holds U+0000";
    }
    const AutomationJSONValue& schema = which == Schema::input ? definition->inputSchema
        : which == Schema::validation                            ? definition->validationSchema
                                                                 : definition->outputSchema;
    auto schemaDocument = asJson(withUuidPatterns(schema));
    valijson::Schema parsed;
    valijson::SchemaParser parser(valijson::SchemaParser::kDraft7);
    valijson::adapters::NlohmannJsonAdapter schemaAdapter(schemaDocument);
    parser.populateSchema(schemaAdapter, parsed);

    auto target = asJson(value);
    valijson::Validator validator;
    valijson::ValidationResults results;
    if (validator.validate(parsed, valijson::adapters::NlohmannJsonAdapter(target), &results))
        return std::nullopt;
    std::string message = "tool " + tool + ":";
    valijson::ValidationResults::Error error;
    while (results.popError(error))
        message += " " + joined(error.context) + ": " + error.description + ";";
    return message;
}

}
