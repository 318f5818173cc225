#include "app/setup/AutomationSetupInstallerPayload.h"

#include "app/setup/AutomationSetupInstallerCommandLocations.h"
#include "app/setup/AutomationSetupInstallerFailure.h"
#include "app/setup/AutomationSetupInstallerSnapshots.h"
#include "app/setup/LinkState.h"
#include "app/setup/PosixShellQuoting.h"
#include "platform/fs/PathResolution.h"
#include "platform/fs/PosixError.h"
#include "platform/fs/RegularFileOpening.h"
#include "platform/paths/Paths.h"
#include "platform/text/UnicodeScalars.h"

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace kestrovane::AutomationSetupInstaller {

namespace {

constexpr std::string_view instructionTextExtension = ".md";
constexpr std::string_view pictureExtension = ".png";
constexpr std::string_view bindingFailedText = "could not bind agent instructions to the command: ";

icu::UnicodeString unicodeText(std::string_view utf8)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
}

Failure bindingFailure(UErrorCode status)
{
    return Failure::writeFailed(std::string(bindingFailedText) + u_errorName(status));
}

// Compiled on first use and shared: matchers made from one pattern may run on any thread.
const icu::RegexPattern& skillCommandInvocationPattern()
{
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError position {};
        std::unique_ptr<icu::RegexPattern> compiled(
            icu::RegexPattern::compile(unicodeText(skillCommandInvocationPatternText), 0, position, status));
        if (U_FAILURE(status))
            throw bindingFailure(status);
        return compiled;
    }();
    return *pattern;
}

// The resource's path in the resources folder: its name with the extension of its relative path.
std::filesystem::path resourceFile(const std::filesystem::path& resources, const BundledSkillResource& resource)
{
    const auto extension = std::filesystem::path(resource.relativePath).extension().native();
    return resources / (std::string(resource.resourceName) + extension);
}

std::string resourceBytes(const std::filesystem::path& resources, const BundledSkillResource& resource)
{
    std::optional<std::string> bytes;
    try {
        const auto file = openRegularFile(resourceFile(resources, resource).native(), O_RDONLY);
        bytes = readAll(file.descriptor.get(), maximumInspectedBytes);
    } catch (const Error&) {
        throw Failure::payloadMissing();
    }
    if (!bytes || (!resource.relativePath.ends_with(pictureExtension) && !UnicodeScalars::isValidUtf8(*bytes)))
        throw Failure::payloadMissing();
    return std::move(*bytes);
}

// The command program, which must be a file at exactly the tree's own place for it once its links are
// resolved: a link out of the tree would make the command run something else.
std::filesystem::path commandResource(const std::filesystem::path& resources, const std::filesystem::path& applicationURL)
{
    const auto canonical = symlinkResolvedFilePath((resources / commandProgramName).native());
    const auto expected = standardizedFilePath((Paths::resourceDirectory(applicationURL) / commandProgramName).native());
    struct stat status {};
    if (canonical != expected || ::stat(canonical.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        throw Failure::payloadMissing();
    return canonical;
}

}

Payload bundledPayload(bool requiresStableAppLocation, const StableInstallPlaces& places, const SetupFileAccess& access)
{
    const auto bundleURL = Paths::installTree();
    const std::filesystem::path applicationURL = symlinkResolvedFilePath(bundleURL.native());
    if (requiresStableAppLocation) {
        const auto stable = places.stableTree(bundleURL, Paths::homeDirectory(), OwnerOnlyWrite(::getuid(), access.accounts), access.fileSystem);
        if (!stable || *stable != applicationURL)
            throw Failure::appLocationNotStable();
    }
    const auto resources = Paths::resourceDirectory(bundleURL);
    Payload payload { .commandURL = commandResource(resources, applicationURL) };
    for (const auto& resource : bundledSkillResources)
        payload.skillFiles.push_back({ .relativePath = std::string(resource.relativePath), .contents = resourceBytes(resources, resource) });
    return payload;
}

std::filesystem::path commandURLIn(const std::filesystem::path& directory, const Payload& payload)
{
    // The command program lies at <tree>/share/kestrovane/kestrovane, its links resolved.
    const auto tree = payload.commandURL.parent_path().parent_path().parent_path();
    if (symlinkResolvedFilePath(directory.native()) == standardizedFilePath((tree / "bin").native()))
        return payload.commandURL;
    return directory / commandName;
}

std::vector<std::filesystem::path> skillRootURLs()
{
    const auto home = Paths::homeDirectory();
    return { home / ".claude" / "skills" / "kestrovane-automation" / "", home / ".agents" / "skills" / "kestrovane-automation" / "" };
}

std::vector<SkillFileInstallation> skillFileInstallations(const std::vector<BundledSkillFile>& files, const std::filesystem::path& command,
    const std::vector<std::filesystem::path>& roots)
{
    std::vector<SkillFileInstallation> installations;
    for (const auto& root : roots) {
        for (const auto& file : files)
            installations.push_back({ .url = root / file.relativePath, .contents = boundSkillFileContents(file.relativePath, file.contents, command) });
    }
    return installations;
}

std::string boundSkillFileContents(std::string_view relativePath, std::string_view bytes, const std::filesystem::path& command)
{
    const bool isInstructionText = relativePath.ends_with(instructionTextExtension) && UnicodeScalars::isValidUtf8(bytes);
    return isInstructionText ? skillContents(bytes, command) : std::string(bytes);
}

std::string skillContents(std::string_view text, const std::filesystem::path& command)
{
    const auto input = unicodeText(text);
    const auto quoted = unicodeText(posixShellQuoted(command.native()));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(skillCommandInvocationPattern().matcher(input, status));
    icu::UnicodeString bound;
    std::int32_t copied = 0;
    // Spliced by hand rather than through the matcher's replacement: a replacement reads "$" and "\" as
    // its own syntax, and paths hold both.
    while (U_SUCCESS(status) && matcher->find(status)) {
        const auto start = matcher->start(status);
        const auto end = matcher->end(status);
        if (U_FAILURE(status))
            break;
        bound.append(input, copied, start - copied).append(quoted);
        copied = end;
    }
    if (U_FAILURE(status))
        throw bindingFailure(status);
    bound.append(input, copied, input.length() - copied);
    std::string result;
    return bound.toUTF8String(result);
}

}
