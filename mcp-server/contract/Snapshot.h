#pragma once

#include "mcp-server/common/ServerError.h"

#include <string>
#include <string_view>
#include <vector>

namespace kestrovane::mcpserver::strictjson {
class TokenReader;
}

// The automation contract as the parent sends it: the only source of the tools this program serves.
// A snapshot is taken whole or refused with the first precise reason; no part of a refused one is used.
namespace kestrovane::mcpserver::contract {

inline constexpr std::size_t maximumContractBytes = 1048576;
inline constexpr std::size_t maximumSchemaBytes = 262144;
inline constexpr std::size_t maximumNameBytes = 128;
inline constexpr std::size_t maximumTitleCharacters = 256;
inline constexpr std::size_t maximumDescriptionCharacters = 4096;
inline constexpr std::size_t maximumImplementationVersionBytes = 64;

inline constexpr common::ErrorIdentity secondJSONValue { "unexpected second JSON value" };

struct Annotations {
    bool readOnlyHint = false;
    bool destructiveHint = false;
    bool idempotentHint = false;
    bool openWorldHint = false;

    bool operator==(const Annotations&) const = default;

    // The "annotations" member's raw text: exactly the four hints, each an explicit Boolean.
    static Annotations fromJSON(std::string_view text);
};

// One tool with its own copies of every text. The schemas are the raw JSON text the parent sent, byte
// for byte; an absent schema is empty.
struct Tool {
    std::string name;
    std::string title;
    std::string description;
    std::string inputSchema;
    std::string outputSchema;
    Annotations annotations;
    std::vector<std::string> wireCommands;

    bool operator==(const Tool&) const = default;
};

struct Snapshot {
    std::string contractVersion;
    std::string implementationVersion;
    // In the order the parent listed them.
    std::vector<Tool> tools;

    bool operator==(const Snapshot&) const = default;
};

// The payload of the parent's "contract" answer, checked in full. Throws common::ServerError.
Snapshot parse(std::string_view payload);

// After one value has been read: the end of the text passes, a further value fails with "unexpected
// second JSON value", a syntax error is thrown as it is.
void requireJSONEOF(strictjson::TokenReader& reader);

// Three non-empty runs of ASCII digits joined by ".", at most 64 bytes.
bool validImplementationVersion(std::string_view version);

// The input schema: within its size, strict, a JSON object whose "type" is "object".
void validateSchemaObject(std::string_view schema, std::string_view word, std::string_view tool);
// The output schema: present, within its size, strict and not null.
void validateSchema(std::string_view schema, std::string_view word, std::string_view tool);

}
