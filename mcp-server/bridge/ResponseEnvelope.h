#pragma once

#include "mcp-server/bridge/RemoteError.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane::mcpserver::bridge {

inline constexpr std::uint32_t maximumResponseLength = 17825792;

// One answer of the parent. The payload stays the raw JSON text the parent wrote: numbers of any size
// and member order reach the reader unchanged.
struct ResponseEnvelope {
    std::string id;
    bool ok = false;
    std::optional<std::string> payload;
    std::optional<RemoteError> error;
};

// Decodes strictly checked JSON; any member the envelope, its error or the error's identity does not
// declare is refused. A member that is null counts as absent.
ResponseEnvelope decodeResponse(std::string_view text);

// The first way in which the envelope contradicts itself, if any.
std::optional<common::ServerError> validateResponse(const ResponseEnvelope& envelope);

// The reason an answer to a cancel request is not the empty-object acknowledgement, if it is not.
std::optional<common::ServerError> validateCancelAcknowledgement(const ResponseEnvelope& envelope);

}
