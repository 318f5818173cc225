#include "contract/tests/ContractSchemaValidator.h"

#include "contract/AutomationContractRegistry.h"
#include "platform/json/JsonSchemaGuards.h"

#include <map>
#include <memory>
#include <mutex>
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

// Loading a schema costs far more than checking a value against it, and tests check many values
// against the same few schemas: each is loaded once and kept, with the document it was read from.
// Nothing for a tool the contract does not define.
const valijson::Schema* parsedSchema(AutomationMCPToolName name, Schema which)
{
    struct Loaded {
        nlohmann::json document;
        valijson::Schema schema;
    };
    static std::mutex mutex;
    static std::map<std::pair<AutomationMCPToolName, Schema>, std::unique_ptr<Loaded>> loaded;
    std::lock_guard lock(mutex);
    auto& entry = loaded[{ name, which }];
    if (!entry) {
        auto definition = AutomationContractRegistry::tool(name);
        if (!definition)
            return nullptr;
        const AutomationJSONValue& schema = which == Schema::input ? definition->inputSchema
            : which == Schema::validation                            ? definition->validationSchema
                                                                     : definition->outputSchema;
        auto fresh = std::make_unique<Loaded>();
        fresh->document = JsonSchemaGuards::withUuidPatterns(asJson(schema));
        valijson::SchemaParser parser(valijson::SchemaParser::kDraft7);
        valijson::adapters::NlohmannJsonAdapter adapter(fresh->document);
        parser.populateSchema(adapter, fresh->schema);
        entry = std::move(fresh);
    }
    return &entry->schema;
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
    const valijson::Schema* schema = parsedSchema(name, which);
    if (!schema)
        return "tool " + tool + ": not in the contract";
    auto target = asJson(value);
    if (which != Schema::output) {
        if (auto path = JsonSchemaGuards::nulPath(target))
            return "tool " + tool + ": " + *path + ": a string holds U+0000";
    }

    valijson::Validator validator;
    valijson::ValidationResults results;
    if (validator.validate(*schema, valijson::adapters::NlohmannJsonAdapter(target), &results))
        return std::nullopt;
    std::string message = "tool " + tool + ":";
    valijson::ValidationResults::Error error;
    while (results.popError(error))
        message += " " + joined(error.context) + ": " + error.description + ";";
    return message;
}

}
