#include "mcp-tool/kit/KestrovaneMCPImplementationVersion.h"

#include "platform/paths/BundleDictionary.h"

#include <algorithm>
#include <exception>

namespace kestrovane::mcp::KestrovaneMCPImplementationVersion {

std::optional<std::string> validated(const std::optional<std::string>& text)
{
    if (!text || text->empty() || text->size() > 64)
        return std::nullopt;
    if (!std::ranges::all_of(*text, [](char c) { return (c >= '0' && c <= '9') || c == '.'; }))
        return std::nullopt;
    // Three non-empty groups: exactly two stops, neither at an end nor beside the other.
    const bool threeGroups = std::ranges::count(*text, '.') == 2 && text->front() != '.' && text->back() != '.'
        && text->find("..") == std::string::npos;
    return threeGroups ? text : std::nullopt;
}

std::optional<std::string> read(const std::filesystem::path& fromAppBundlePath)
{
    // The dictionary's own reader bounds the file and refuses links, FIFOs and other irregular files,
    // and its string() answers nothing for any doubt.
    try {
        return validated(BundleDictionary::string(fromAppBundlePath, "CFBundleShortVersionString"));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}
