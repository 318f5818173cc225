#include "contract/tests/ContractSchemaValidator.h"

#include "contract/AutomationContractRegistry.h"
#include "platform/json/JsonSchemaGuards.h"

#include <nlohmann/json.hpp>
#include <valijson/adapters/nlohmann_json_adapter.hpp>
#include <valijson/schema.hpp>
#include <valijson/schema_parser.hpp>
#include <valijson/validation_results.hpp>
#include <valijson/validator.hpp>

namespace kestrovane::ContractSchemaValidator {

namespace {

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
        auto document = JsonSchemaGuards::withUuidPatterns(asJson(schema));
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
    auto target = asJson(value);
    if (which != Schema::output) {
        if (auto path = JsonSchemaGuards::nulPath(target))
            return "tool " + tool + ": " + *path + ": a string holds U+0000";
    }
    const AutomationJSONValue& schema = which == Schema::input ? definition->inputSchema
        : which == Schema::validation                            ? definition->validationSchema
                                                                 : definition->outputSchema;
    auto schemaDocument = JsonSchemaGuards::withUuidPatterns(asJson(schema));
    valijson::Schema parsed;
    valijson::SchemaParser parser(valijson::SchemaParser::kDraft7);
    valijson::adapters::NlohmannJsonAdapter schemaAdapter(schemaDocument);
    parser.populateSchema(schemaAdapter, parsed);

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
