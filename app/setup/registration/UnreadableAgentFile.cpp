#include "app/setup/registration/UnreadableAgentFile.h"

namespace kestrovane::AutomationMCPRegistration {

std::optional<UnreadableAgentFile> UnreadableAgentFile::of(const Failure& failure, const std::filesystem::path& file)
{
    using Kind = Failure::Kind;
    const auto named = [&](Reason reason) { return UnreadableAgentFile { .path = file.string(), .reason = reason }; };
    switch (failure.kind()) {
    case Kind::configurationIsSymbolicLink:
        return named(Reason::symbolicLink);
    case Kind::configurationReadFailed:
        return named(Reason::notRegularFile);
    case Kind::configurationTooLarge:
        return named(Reason::tooLarge);
    case Kind::configurationNotReadable:
        return named(Reason::notReadable);
    case Kind::malformedConfiguration:
        return named(Reason::invalidContents);
    case Kind::unsupportedConfigurationMetadata:
        return named(Reason::unsupportedMetadata);
    case Kind::unreadableConfiguration:
        return UnreadableAgentFile { .path = file.string(), .reason = Reason::unreadableLine, .line = failure.line() };
    default:
        return std::nullopt;
    }
}

}
