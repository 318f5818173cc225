#pragma once

#include <cstdint>
#include <string>

namespace kestrovane::mcpserver::bridge {

inline constexpr std::uint32_t maximumRequestLength = 262144;

// One request to the parent. Empty members are left out, so each operation carries exactly its own:
// contract {id, operation}; call {id, operation, tool, arguments}; cancel {id, operation, targetId}.
struct RequestEnvelope {
    std::string id;
    std::string operation;
    std::string tool;
    std::string arguments; // compact JSON, written as it is
    std::string targetId;
};

// The JSON of the request, members in the order above; throws the request-size error when it is longer
// than the parent accepts.
std::string encodeRequest(const RequestEnvelope& envelope);

}
