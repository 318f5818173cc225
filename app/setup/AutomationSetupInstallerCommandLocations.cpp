#include "app/setup/AutomationSetupInstallerCommandLocations.h"

#include "app/setup/AutomationSetupInstallerDirectories.h"
#include "app/setup/AutomationSetupInstallerFailure.h"
#include "app/setup/AutomationSetupInstallerSnapshots.h"
#include "platform/fs/PathExtension.h"
#include "platform/fs/PathResolution.h"
#include "platform/fs/PosixError.h"
#include "platform/paths/Paths.h"
#include "platform/text/TextTrimming.h"
#include "platform/text/UnicodeCaseMapping.h"
#include "platform/text/UnicodeScalars.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace kestrovane::AutomationSetupInstaller {

namespace {

constexpr std::string_view systemCommandDirectory = "/usr/local/bin";
constexpr std::string_view pathAssignmentPrefix = "PATH=";
constexpr std::string_view exportPrefix = "export";
constexpr std::string_view loginDefsPathKey = "ENV_PATH";
constexpr std::string_view environmentFileExtension = ".conf";
// How the distributions' default ~/.profile names the folder it puts on the search path at login.
constexpr std::string_view profileLocalBinReference = "$HOME/.local/bin";

std::filesystem::path userCommandDirectory(const std::filesystem::path& home)
{
    return home / ".local" / "bin";
}

bool isSpaceOrTab(char32_t c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmedSpacesAndTabs(std::string_view text)
{
    return trimmedScalars(text, isSpaceOrTab);
}

// The length of the line break the text starts with; 0 for none. The text is valid UTF-8, so a lead
// byte found here starts a character.
std::size_t lineBreakLength(std::string_view at)
{
    switch (at.front()) {
    case '\n':
    case '\v':
    case '\f':
        return 1;
    case '\r':
        return at.starts_with("\r\n") ? 2 : 1;
    default:
        break;
    }
    if (at.starts_with("\xC2\x85"))
        return 2;
    if (at.starts_with("\xE2\x80\xA8") || at.starts_with("\xE2\x80\xA9"))
        return 3;
    return 0;
}

std::vector<std::string> nonEmptyLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    auto endLine = [&](std::size_t end) {
        if (end > start)
            lines.emplace_back(text.substr(start, end - start));
    };
    for (std::size_t index = 0; index < text.size();) {
        if (const auto length = lineBreakLength(text.substr(index))) {
            endLine(index);
            index += length;
            start = index;
        } else {
            ++index;
        }
    }
    endLine(text.size());
    return lines;
}

// The bytes of a regular file, links followed; opened without waiting, so a FIFO put at the path never
// blocks the caller.
std::optional<std::string> regularFileBytes(const std::filesystem::path& file)
{
    auto& fileSystem = FileSystem::real();
    std::optional<std::string> bytes;
    errorNumberOf([&] {
        const auto descriptor = fileSystem.openAt(AT_FDCWD, file.native(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        const auto status = fileSystem.status(descriptor.get());
        if (status.isRegularFile() && status.size <= maximumInspectedBytes)
            bytes = readAll(descriptor.get(), maximumInspectedBytes, fileSystem);
    });
    return bytes;
}

void appendPieces(std::vector<std::string>& entries, std::string_view value, bool dropReferences)
{
    while (true) {
        const auto colon = value.find(':');
        const auto piece = value.substr(0, colon);
        if (!piece.empty() && !(dropReferences && piece.find('$') != std::string_view::npos))
            entries.emplace_back(piece);
        if (colon == std::string_view::npos)
            return;
        value.remove_prefix(colon + 1);
    }
}

// The value of a line "PATH=value" (after an optional "export "), its enclosing quotes removed.
std::optional<std::string_view> assignedPath(std::string_view line)
{
    line = trimmedSpacesAndTabs(line);
    if (line.starts_with(exportPrefix) && line.size() > exportPrefix.size() && isSpaceOrTab(line[exportPrefix.size()]))
        line = trimmedSpacesAndTabs(line.substr(exportPrefix.size()));
    if (!line.starts_with(pathAssignmentPrefix))
        return std::nullopt;
    auto value = trimmedSpacesAndTabs(line.substr(pathAssignmentPrefix.size()));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

void appendAssignedPaths(std::vector<std::string>& entries, const std::filesystem::path& file)
{
    for (const auto& line : pathEntries(file)) {
        if (const auto value = assignedPath(line))
            appendPieces(entries, *value, true);
    }
}

// The "*.conf" files of the folder, in name order; none when it cannot be listed.
std::vector<std::filesystem::path> environmentFiles(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        auto name = entry->path().filename().native();
        if (name.size() > environmentFileExtension.size() && name.ends_with(environmentFileExtension))
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    std::vector<std::filesystem::path> files;
    for (const auto& name : names)
        files.push_back(folder / name);
    return files;
}

void appendLoginDefsPath(std::vector<std::string>& entries, const std::filesystem::path& file)
{
    for (const auto& line : pathEntries(file)) {
        const auto trimmed = trimmedSpacesAndTabs(line);
        const auto keyEnd = std::find_if(trimmed.begin(), trimmed.end(), isSpaceOrTab);
        if (std::string_view(trimmed.begin(), keyEnd) != loginDefsPathKey || keyEnd == trimmed.end())
            continue;
        auto value = trimmedSpacesAndTabs(std::string_view(keyEnd, trimmed.end()));
        if (value.starts_with(pathAssignmentPrefix))
            value.remove_prefix(pathAssignmentPrefix.size());
        appendPieces(entries, value, false);
    }
}

bool profileAddsLocalBin(const std::filesystem::path& profile)
{
    const auto lines = pathEntries(profile);
    return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return !trimmedSpacesAndTabs(line).starts_with('#') && line.find(profileLocalBinReference) != std::string::npos;
    });
}

}

CommandDirectoryCandidates commandDirectoryCandidates()
{
    return { .system = std::filesystem::path(systemCommandDirectory), .user = userCommandDirectory(Paths::homeDirectory()) };
}

std::filesystem::path commandDirectoryForInstall(const CommandDirectoryCandidates& candidates, const SetupFileAccess& access)
{
    const auto user = ::getuid();
    try {
        openValidatedSetupDirectory(candidates.system, user, access);
        return candidates.system;
    } catch (const Failure&) {
    }
    if (canPrepareOwnerOnlyDirectoryChain(candidates.user, Paths::homeDirectory(), user, access))
        return candidates.user;
    throw Failure::noWritableDirectory();
}

ValidatedSetupDirectory prepareCommandDirectoryForWriting(const std::filesystem::path& directory, const CommandDirectoryCandidates& candidates,
    const SetupFileAccess& access)
{
    if (standardizedFilePath(directory.native()) == standardizedFilePath(candidates.user.native()))
        return prepareOwnerOnlyDirectoryChain(directory, Paths::homeDirectory(), ::getuid(), access);
    return openValidatedSetupDirectory(directory, ::getuid(), access);
}

LoginPathSources LoginPathSources::standard()
{
    LoginPathSources sources { .homeDirectory = Paths::homeDirectory() };
    if (const char* path = std::getenv("PATH"))
        sources.environmentPATH = path;
    std::error_code error;
    sources.currentDirectory = std::filesystem::current_path(error);
    return sources;
}

std::set<std::string> loginPathDirectories(const LoginPathSources& sources)
{
    std::vector<std::string> entries;
    if (sources.environmentPATH)
        appendPieces(entries, *sources.environmentPATH, false);
    const auto etc = sources.systemRoot / "etc";
    appendAssignedPaths(entries, etc / "environment");
    for (const auto& folder : { etc / "environment.d", sources.homeDirectory / ".config" / "environment.d" }) {
        for (const auto& file : environmentFiles(folder))
            appendAssignedPaths(entries, file);
    }
    appendLoginDefsPath(entries, etc / "login.defs");
    if (profileAddsLocalBin(sources.homeDirectory / ".profile"))
        entries.push_back(userCommandDirectory(sources.homeDirectory).native());

    std::set<std::string> directories;
    for (const auto& entry : entries) {
        const auto trimmed = trimmedSpacesAndTabs(entry);
        if (trimmed.empty())
            continue;
        const auto absolute = trimmed.starts_with('/') ? std::string(trimmed) : (sources.currentDirectory / trimmed).native();
        directories.insert(symlinkResolvedFilePath(absolute));
    }
    return directories;
}

bool isOnLoginPath(const std::filesystem::path& directory, const LoginPathSources& sources)
{
    return loginPathDirectories(sources).contains(symlinkResolvedFilePath(directory.native()));
}

std::vector<std::string> pathEntries(const std::filesystem::path& file)
{
    const auto bytes = regularFileBytes(file);
    if (!bytes || !UnicodeScalars::isValidUtf8(*bytes))
        return {};
    return nonEmptyLines(*bytes);
}

}
