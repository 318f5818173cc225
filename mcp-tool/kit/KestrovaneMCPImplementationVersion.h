#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kestrovane::mcp {

// The application's version as the MCP parent compares and advertises it: three groups of ASCII
// digits joined by two full stops, 1 to 64 bytes.
namespace KestrovaneMCPImplementationVersion {

std::optional<std::string> validated(const std::optional<std::string>&);

// "CFBundleShortVersionString" of the tree's information dictionary, validated. Nothing for a missing,
// unreadable, oversized, irregular or non-text version; never throws.
std::optional<std::string> read(const std::filesystem::path& fromAppBundlePath);

}

}
