#include "app/setup/registration/AgentProgramPlaces.h"

#include "app/setup/registration/TrustedPathWalk.h"
#include "platform/fs/PathResolution.h"
#include "platform/fs/PosixError.h"
#include "platform/paths/Paths.h"

#include <algorithm>
#include <fcntl.h>
#include <functional>

namespace kestrovane::AutomationMCPRegistration {

namespace {

namespace fs = std::filesystem;

constexpr std::pair<Agent, std::string_view> programNames[] = {
    { Agent::claudeCode, "claude" },
    { Agent::codex, "codex" },
};

constexpr std::string_view nvmVersions = ".nvm/versions/node";
constexpr std::string_view fnmVersions = ".local/share/fnm/node-versions";

// The names the agents' npm packages give this machine's native programs.
struct NativePlatform {
    std::string_view package; // the npm platform suffix
    std::string_view triple; // the target triple of Codex's vendored program
};

std::optional<NativePlatform> nativePlatform()
{
#if defined(__x86_64__)
    return NativePlatform { "linux-x64", "x86_64-unknown-linux-musl" };
#elif defined(__aarch64__)
    return NativePlatform { "linux-arm64", "aarch64-unknown-linux-musl" };
#else
    return std::nullopt;
#endif
}

// folder / relative, built from its text at once (as the join spells it: no separator after an empty
// folder or one that ends in "/"); the tables build many such paths for every check.
fs::path inFolder(const std::string& folder, std::string_view relative)
{
    std::string text = folder;
    if (!text.empty() && !text.ends_with('/'))
        text += '/';
    text += relative;
    return fs::path(std::move(text));
}

std::vector<AgentProgramFolder> packageRootsOf(Agent agent, const std::string& home)
{
    const std::string package = agent == Agent::codex ? "@openai/codex" : "@anthropic-ai/claude-code";
    std::vector<AgentProgramFolder> roots;
    roots.reserve(9);
    if (agent == Agent::claudeCode)
        roots.push_back({ inFolder(home, ".local/share/claude/versions"), std::nullopt });
    roots.push_back({ inFolder(home, ".local/lib/node_modules/" + package), std::nullopt });
    if (agent == Agent::claudeCode)
        roots.push_back({ inFolder(home, ".claude/local"), std::nullopt });
    for (const auto* manager : { ".bun/install/global/node_modules", ".volta/tools/image/packages" })
        roots.push_back({ inFolder(home, std::string(manager) + '/' + package), std::nullopt });
    for (const auto* system : { "/opt/homebrew/lib/node_modules", "/usr/local/lib/node_modules" })
        roots.push_back({ inFolder(system, package), std::nullopt });
    // npm's global installs under a version manager leave only a link in the version's bin folder.
    roots.push_back({ inFolder(home, nvmVersions), inFolder("lib/node_modules", package) });
    roots.push_back({ inFolder(home, fnmVersions), inFolder("installation/lib/node_modules", package) });
    return roots;
}

std::vector<AgentProgramFolder> candidateDirectoriesOf(Agent agent, const std::string& home)
{
    std::vector<AgentProgramFolder> folders;
    folders.reserve(14);
    for (const auto* system : { "/opt/homebrew/bin", "/usr/local/bin", "/opt/local/bin", "/usr/bin", "/bin" })
        folders.push_back({ system, std::nullopt });
    for (const auto* inHome : { ".local/bin", ".bun/bin", ".volta/bin", ".asdf/shims", ".local/share/mise/shims", ".local/share/pnpm" })
        folders.push_back({ inFolder(home, inHome), std::nullopt });
    if (agent == Agent::claudeCode)
        folders.push_back({ inFolder(home, ".claude/local"), std::nullopt });
    folders.push_back({ inFolder(home, nvmVersions), "bin" });
    folders.push_back({ inFolder(home, fnmVersions), "installation/bin" });
    return folders;
}

// The parent folder of a standardized path (no empty, "." or trailing component), as parent_path
// names it: the text before the last "/", "/" for a folder of the root, nothing for a single name.
std::string parentOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return path.substr(0, slash == 0 ? 1 : slash);
}

// isSameOrDescendant of two paths that are standardized already (standardizing is idempotent), where
// the caller has checked that neither was empty.
bool isSameOrBelowStandardized(std::string_view path, std::string_view base)
{
    return path == base || (path.size() > base.size() && path.starts_with(base) && path[base.size()] == '/');
}

// folderFor of a row with its standardized folder worked out once: `candidate` as given (which names
// the version) and standardized (which is compared).
std::optional<std::string> folderBelow(const AgentProgramFolder& row, const std::string& base, const std::string& candidate,
    const std::string& standardizedCandidate)
{
    if (!row.suffix)
        return base;
    if (candidate == base || candidate.empty() || base.empty() || !isSameOrBelowStandardized(standardizedCandidate, base))
        return std::nullopt;
    const auto version = pathComponents(std::string_view(candidate).substr(base.size())).front();
    if (version.starts_with('.'))
        return std::nullopt;
    return standardizedFilePath((fs::path(base) / version / *row.suffix).native());
}

}

std::optional<std::string> AgentProgramFolder::folderFor(const std::string& candidate) const
{
    return folderBelow(*this, standardizedFilePath(path.native()), candidate, standardizedFilePath(candidate));
}

std::vector<std::string> AgentProgramFolder::folders(FileSystem& fileSystem, std::size_t maximumVersions) const
{
    if (!suffix)
        return { standardizedFilePath(path.native()) };
    if (!path.native().starts_with('/'))
        return {};
    std::vector<std::string> versions;
    try {
        // A link at the root is followed, as a listing does; the later checks refuse what lies behind it.
        const auto root = fileSystem.openAt(AT_FDCWD, path.native(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
        for (auto& entry : fileSystem.listDirectory(root.get())) {
            if (!entry.name.starts_with('.'))
                versions.push_back(std::move(entry.name));
        }
    } catch (const PosixError&) {
        return {};
    }
    // Plain descending string order: "9.0.0" comes before "22.0.0".
    std::stable_sort(versions.begin(), versions.end(), std::greater<>());
    versions.resize(std::min(versions.size(), maximumVersions));
    std::vector<std::string> folders;
    folders.reserve(versions.size());
    for (const auto& version : versions)
        folders.push_back(standardizedFilePath((path / version / *suffix).native()));
    return folders;
}

std::string_view programName(Agent agent)
{
    for (const auto& [named, name] : programNames) {
        if (named == agent)
            return name;
    }
    return {};
}

AgentProgramPlaces AgentProgramPlaces::of(Agent agent, const fs::path& homeDirectory)
{
    const auto home = standardizedFilePath(homeDirectory.native());
    return { .programName = std::string(AutomationMCPRegistration::programName(agent)),
        .homeDirectory = home,
        .packageRoots = packageRootsOf(agent, home),
        .nativePrograms = nativeProgramsOf(agent),
        .candidateDirectories = candidateDirectoriesOf(agent, home) };
}

AgentProgramPlaces AgentProgramPlaces::ofUser(Agent agent)
{
    return of(agent, userHomeDirectory());
}

fs::path AgentProgramPlaces::userHomeDirectory()
{
    return symlinkResolvedFilePath(Paths::homeDirectory().native());
}

fs::path AgentProgramPlaces::launcherOf(Agent agent)
{
    return agent == Agent::codex ? "bin/codex.js" : "cli-wrapper.cjs";
}

std::vector<AgentNativeProgram> AgentProgramPlaces::nativeProgramsOf(Agent agent)
{
    auto platform = nativePlatform();
    if (!platform)
        return {};
    const std::string suffix(platform->package);
    if (agent == Agent::codex)
        return { { false, fs::path("node_modules/@openai/codex-" + suffix) / "vendor" / platform->triple / "bin/codex" } };
    return { { true, fs::path("claude-code-" + suffix) / "claude" }, { false, fs::path("node_modules/@anthropic-ai/claude-code-" + suffix) / "claude" } };
}

namespace {

// Whether a native program's path below its chain root is spelled in plain components (none empty,
// "." or ".."), so that joined to a standardized absolute root it is standardized as it stands.
bool isPlainRelativePath(const std::string& relative)
{
    if (relative.empty() || relative.starts_with('/'))
        return false;
    const auto components = pathComponents(relative);
    const auto joined = std::count(relative.begin(), relative.end(), '/') + 1;
    return static_cast<std::ptrdiff_t>(components.size()) == joined
        && std::none_of(components.begin(), components.end(), [](std::string_view part) { return part.empty() || part == "." || part == ".."; });
}

// The standardized path of the native program below the chain root: joined and standardized, or for
// a standardized absolute root and a plain relative path, simply joined (the same text).
std::string nativeProgramPath(const std::string& chainRoot, const AgentNativeProgram& native, bool plain)
{
    if (!plain || !chainRoot.starts_with('/'))
        return standardizedFilePath((fs::path(chainRoot) / native.relativePath).native());
    return (chainRoot == "/" ? chainRoot : chainRoot + '/') + native.relativePath.native();
}

// The places the standardized absolute path is spelled in, in the order they are judged; nothing is
// looked at on disk. Each row's folder is standardized once; the paths compared with it already are.
std::vector<AgentProgramSpelledPlace> spelledPlaces(const AgentProgramPlaces& places, const std::string& path)
{
    std::vector<AgentProgramSpelledPlace> spelled;
    if (path == "/")
        return spelled;
    const auto folder = parentOf(path);
    const auto home = places.homeDirectory.native();
    const auto standardizedHome = standardizedFilePath(home);
    std::vector<bool> plainNatives;
    plainNatives.reserve(places.nativePrograms.size());
    for (const auto& native : places.nativePrograms)
        plainNatives.push_back(isPlainRelativePath(native.relativePath.native()));
    for (const auto& row : places.packageRoots) {
        auto root = folderBelow(row, standardizedFilePath(row.path.native()), path, path);
        if (!root)
            continue;
        const bool rootIsSet = !root->empty();
        const std::string start
            = !home.empty() && rootIsSet && isSameOrBelowStandardized(*root, standardizedHome) ? home : "/";
        if (path != *root && rootIsSet && isSameOrBelowStandardized(path, *root))
            spelled.push_back({ true, start, *root, *root });
        for (std::size_t index = 0; index < places.nativePrograms.size(); ++index) {
            const auto& native = places.nativePrograms[index];
            const auto chainRoot = native.fromParent ? parentOf(*root) : *root;
            if (path == nativeProgramPath(chainRoot, native, plainNatives[index]))
                spelled.push_back({ true, start, *root, chainRoot });
        }
    }
    if (fs::path(path).filename() != places.programName)
        return spelled;
    for (const auto& row : places.candidateDirectories) {
        auto directory = folderBelow(row, standardizedFilePath(row.path.native()), folder, folder);
        if (directory && *directory == folder)
            spelled.push_back({ false, {}, *directory, {} });
    }
    return spelled;
}

}

std::optional<AgentProgramSpelling> AgentProgramPlaces::spelling(const fs::path& program) const
{
    auto path = TrustedPathWalk::absolutePath(program);
    if (!path)
        return std::nullopt;
    auto places = spelledPlaces(*this, *path);
    return AgentProgramSpelling { std::move(*path), std::move(places) };
}

bool AgentProgramPlaces::spellingFits(const fs::path& program) const
{
    auto spelled = spelling(program);
    return spelled && !spelled->places.empty();
}

bool AgentProgramPlaces::contains(const fs::path& program, const TrustedPathRules& rules) const
{
    auto spelled = spelling(program);
    return spelled && contains(*spelled, rules);
}

bool AgentProgramPlaces::contains(const AgentProgramSpelling& spelled, const TrustedPathRules& rules) const
{
    const auto folder = parentOf(spelled.path);
    return std::any_of(spelled.places.begin(), spelled.places.end(), [&](const AgentProgramSpelledPlace& place) {
        if (!place.isPackageTree)
            return trustedCandidateDirectory(place.root, homeDirectory, rules);
        return hasNoSymlinkComponents(place.start, place.root) && secureDirectoryChain(place.chainRoot, folder, rules);
    });
}

}
