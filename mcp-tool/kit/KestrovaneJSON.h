#pragma once

#include "contract/AutomationJSONValue.h"
#include "contract/AutomationWireLimits.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

namespace kestrovane::mcp {

// The tool's JSON at its edges: the one request line an agent hands it, the compact bytes it sends and
// prints, and the first checks of every reply. Failures are KestrovaneBridgeErrors unless said otherwise.
namespace KestrovaneJSON {

// The request line with its line feed: at most 4096 bytes of JSON.
inline constexpr std::size_t maximumRequestLineBytes = AutomationWireLimits::maximumRequestBytes + 1;
inline constexpr std::size_t maximumResponseBytes = AutomationWireLimits::maximumResponseBytes;

// Exactly one line ending in a line feed, read until end of input, holding one JSON object. Each read
// asks for one byte more than a line may hold, so an oversized line is seen without reading on. A
// read error (PosixError) and a parse error (CodingError) pass through unchanged.
AutomationJSONValue::Object readRequestFromStandardInput(int fd = STDIN_FILENO);

// Compact UTF-8 JSON, keys ascending, "/" unescaped, integral numbers as integers. A number that is not
// finite or text that is not UTF-8 fails with the value's CodingError.
std::string compactData(const AutomationJSONValue&);
// The same bytes as text; text that is not UTF-8 fails as an invalid response.
std::string compactString(const AutomationJSONValue&);

// A reply within the size bound that is one JSON object with a Boolean "ok" (true or false).
AutomationJSONValue::Object decodeObject(std::string_view bytes);

// The text under the key of an object; nothing for anything else.
std::optional<std::string> string(std::string_view key, const AutomationJSONValue&);

}

}
