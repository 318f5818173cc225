#include "mcp-tool/kit/KestrovaneResponseIdentity.h"

#include "contract/AutomationWireLimits.h"
#include "mcp-tool/kit/KestrovaneProcessDirectories.h"
#include "platform/fs/PosixError.h"

#include <algorithm>
#include <optional>

namespace kestrovane::mcp::KestrovaneResponseIdentity {

namespace {

std::size_t unicodeScalarCount(std::string_view utf8)
{
    return static_cast<std::size_t>(std::ranges::count_if(utf8, [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }));
}

// Nothing when the working directory cannot be read: a path that cannot be resolved is not verified.
std::optional<std::string> normalized(std::string_view path, AutomationFilePathPurpose purpose)
{
    try {
        return AutomationFilePath::normalized(path, KestrovaneProcessDirectories::current(), KestrovaneProcessDirectories::home(), purpose);
    } catch (const PosixError&) {
        return std::nullopt;
    }
}

}

bool isBoundedCanonicalAbsolutePath(std::string_view path, AutomationFilePathPurpose purpose)
{
    if (path.empty() || unicodeScalarCount(path) > AutomationWireLimits::maximumFilePathUnicodeScalars)
        return false;
    if (path.find('\0') != std::string_view::npos)
        return false;
    if (path.front() != '/' && path.front() != '~')
        return false;
    return normalized(path, purpose) == path;
}

void requireMatchingPath(std::string_view field, std::string_view expected, AutomationFilePathPurpose purpose, const AutomationJSONValue& response)
{
    const AutomationJSONValue* member = response.member(field);
    const std::string* path = member ? member->string() : nullptr;
    if (path && isBoundedCanonicalAbsolutePath(*path, purpose) && normalized(expected, purpose) == *path)
        return;
    throw KestrovaneBridgeError(KestrovaneBridgeError::Code::outcomeUnknown,
        "Kestrovane answered with a different or missing " + std::string(field) + ".",
        "Do not retry a mutating operation until Kestrovane state has been inspected.");
}

}
