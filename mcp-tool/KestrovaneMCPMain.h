#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::mcp {

// The program kestrovane-mcp: picks the mode by the exact first word, runs it, and turns its outcome
// into the standard streams and the exit status. Every error line is "kestrovane-mcp: " and the text,
// written at once.
namespace KestrovaneMCPMain {

inline constexpr const char* usage = "usage: kestrovane-mcp [mcp | bridge <timeout-seconds> | call <tool> [json|-] | tools | help [tool]]";
inline constexpr const char* bridgeTimeoutRequired = "bridge requires one positive timeout";

// The arguments without the program path; the process exit status.
int main(const std::vector<std::string>& arguments);

// The one word after "bridge" as whole seconds: an optional sign, then digits, within a signed 64-bit
// value and above 0; nothing for anything else.
std::optional<std::int64_t> bridgeTimeout(const std::vector<std::string>& words);

}

}
