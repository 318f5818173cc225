#pragma once

#include "contract/AutomationJSONValue.h"
#include "mcp-tool/kit/KestrovaneBridgeError.h"
#include "mcp-tool/kit/KestrovaneCompiledSchema.h"

#include <string>
#include <string_view>

namespace kestrovane::mcp {

// Checks one JSON value against a schema written in the contract's subset of JSON Schema and throws a
// KestrovaneBridgeError (invalid_arguments) for the first violation, its message starting with the
// path of the offending value. Keywords outside the subset are ignored. Members of an object are
// visited in the value's sorted name order, so the same value always reports the same failure.
//
// The messages, their order and the "oneOf" diagnosis (the allowed words of the member that tells the
// shapes apart, or the real failure of the one shape the value chose) are what agents act on, which is
// why this is a walker of our own and not a general validator whose wording would have to be mapped.
namespace KestrovaneToolInputValidator {

void validate(const AutomationJSONValue& value, const AutomationJSONValue& schema, const std::string& path);
// The same check against a schema compiled beforehand, as the contract's tools are: no keyword looked up per value.
void validate(const AutomationJSONValue& value, const KestrovaneCompiledSchema& schema, const std::string& path);

// Arguments must hold no U+0000 in any string or member name: where text meets C strings and system
// calls a NUL cuts it short, so what was checked could differ from what is acted on. A value holding
// one fails at its path, a member name holding one at its object's path.
void requireNoNul(const AutomationJSONValue& value, const std::string& path);

// The refusal of a control character found in the text named by field (a path or a key).
KestrovaneBridgeError controlCharacterFailure(std::string_view field, char32_t scalar);

// The path of a member of the object at path: "$.name" below the root, "P.name" below it.
std::string childPath(std::string_view path, std::string_view name);

}

}
