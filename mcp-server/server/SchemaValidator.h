#pragma once

#include "mcp-server/common/ServerError.h"

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace valijson {
class Schema;
}

namespace kestrovane::mcpserver::server {

inline constexpr common::ErrorIdentity validatorUnavailable { "schema validator is unavailable" };

// One tool schema, checked and resolved once, then only read: any number of calls may validate with the
// same validator at once. A default-constructed validator has no schema and refuses every value.
class SchemaValidator {
public:
    SchemaValidator() = default;

    // Throws common::ServerError: the strict check's own failure, a decoding failure, a U+0000 in an
    // input value, or the schema's verdict as one message.
    void validate(std::string_view json) const;
    // The same for text that has already passed the strict check, which a large answer need not pass twice.
    void validateChecked(std::string_view json) const;

private:
    friend SchemaValidator compileSchema(std::string_view, std::string_view, std::string_view);
    SchemaValidator(std::shared_ptr<const valijson::Schema> schema, bool refusesNul);

    std::shared_ptr<const valijson::Schema> m_schema;
    bool m_refusesNul = false;
};

// word is "input" or "output"; tool names the tool in every failure.
SchemaValidator compileSchema(std::string_view schema, std::string_view word, std::string_view tool);

// The program's own check of what it relies on before the library sees a schema; throws the first
// failure with its schema path ("$", then "/keyword", "/member" or "/index").
void validateSchemaSyntax(const nlohmann::json& value, const std::string& path);
void validateSchemaType(const nlohmann::json& value, const std::string& path);

// References the library would follow without end, or could follow only by loading another document,
// refused with the path of the schema that holds them.
void requireResolvableReferences(const nlohmann::json& root);

}
