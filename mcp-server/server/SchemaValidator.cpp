#include "mcp-server/server/SchemaValidator.h"

#include "mcp-server/common/Quoted.h"
#include "mcp-server/strictjson/DecodedValue.h"
#include "mcp-server/strictjson/Validate.h"
#include "platform/json/JsonSchemaGuards.h"

#include <nlohmann/json.hpp>
#include <valijson/adapters/nlohmann_json_adapter.hpp>
#include <valijson/schema.hpp>
#include <valijson/schema_parser.hpp>
#include <valijson/validation_results.hpp>
#include <valijson/validator.hpp>

namespace kestrovane::mcpserver::server {

using common::ServerError;

namespace {


// The library's errors, in its order, as one message.
std::string flattened(valijson::ValidationResults& results)
{
    std::string message;
    valijson::ValidationResults::Error error;
    while (results.popError(error)) {
        if (!message.empty())
            message += "; ";
        for (const auto& part : error.context)
            message += part;
        message += ": " + error.description;
    }
    // The library refuses everything under a root schema of false without saying why.
    return message.empty() ? "<root>: value does not satisfy the schema" : message;
}

std::shared_ptr<const valijson::Schema> resolved(const nlohmann::json& document)
{
    auto schema = std::make_shared<valijson::Schema>();
    valijson::SchemaParser parser(valijson::SchemaParser::kDraft7);
    valijson::adapters::NlohmannJsonAdapter adapter(document);
    try {
        // No document fetcher: a reference to another document fails here.
        parser.populateSchema(adapter, *schema);
    } catch (const std::exception& error) {
        throw ServerError(error.what());
    }
    return schema;
}

}

SchemaValidator::SchemaValidator(std::shared_ptr<const valijson::Schema> schema, bool refusesNul)
    : m_schema(std::move(schema))
    , m_refusesNul(refusesNul)
{
}

SchemaValidator compileSchema(std::string_view schema, std::string_view word, std::string_view tool)
{
    std::string invalid = "tool " + common::quoted(tool) + " has invalid " + std::string(word) + " schema: ";
    try {
        strictjson::validate(schema);
    } catch (const ServerError& error) {
        throw ServerError::wrapping("tool " + common::quoted(tool) + " has ambiguous " + std::string(word) + " schema: ", error);
    }
    try {
        nlohmann::json document = strictjson::decodedValue(schema);
        validateSchemaSyntax(document, "$");
        requireResolvableReferences(document);
        return SchemaValidator(resolved(JsonSchemaGuards::withUuidPatterns(std::move(document))), word == "input");
    } catch (const ServerError& error) {
        throw ServerError::wrapping(invalid, error);
    }
}

void SchemaValidator::validate(std::string_view json) const
{
    if (!m_schema)
        throw ServerError(validatorUnavailable);
    strictjson::validate(json);
    validateChecked(json);
}

void SchemaValidator::validateChecked(std::string_view json) const
{
    if (!m_schema)
        throw ServerError(validatorUnavailable);
    nlohmann::json value = strictjson::decodedValue(json);
    // Replies were checked by the parent with its own exact validator; only what the agent sends needs this.
    if (m_refusesNul) {
        if (auto path = JsonSchemaGuards::nulPath(value))
            throw ServerError(*path + " must not contain control characters; found U+0000. Send the literal value without NUL, "
                                      "tab, newline, or other control characters.");
    }
    // A validator caches the regular expressions it compiles, so each validation has its own.
    valijson::Validator validator;
    valijson::ValidationResults results;
    try {
        if (validator.validate(*m_schema, valijson::adapters::NlohmannJsonAdapter(value), &results))
            return;
    } catch (const std::exception& error) {
        throw ServerError(std::string("schema validation failed: ") + error.what());
    }
    throw ServerError(flattened(results));
}

}
