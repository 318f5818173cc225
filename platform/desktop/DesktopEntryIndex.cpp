#include "platform/desktop/DesktopEntryIndex.h"

#include "platform/desktop/DesktopKeyFile.h"
#include "platform/desktop/ParsedFileCache.h"
#include "platform/paths/Paths.h"

#include <cstdlib>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrovane {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view desktopSuffix = ".desktop";

std::vector<fs::path> absoluteFolders(std::string_view list)
{
    std::vector<fs::path> folders;
    while (!list.empty()) {
        auto end = list.find(':');
        fs::path folder(list.substr(0, end));
        if (folder.is_absolute())
            folders.push_back(folder.lexically_normal());
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    }
    return folders;
}

// The PATH folders a search looks in, each at its first place only: a search reaches a folder's later
// place only when the folder did not hold the program a moment before, so a second look there answers
// what the first did. Made of the text alone, so the last text's folders are kept for the next index
// (a peer check makes one on every connection) and handed out as they are: nobody changes them.
std::shared_ptr<const std::vector<fs::path>> searchFoldersOf(const std::string& searchPath)
{
    static std::mutex lock;
    static std::string keptText;
    static std::shared_ptr<const std::vector<fs::path>> kept;
    std::lock_guard guard(lock);
    if (kept && keptText == searchPath)
        return kept;
    std::vector<fs::path> folders;
    std::set<std::string> listed;
    for (auto& folder : absoluteFolders(searchPath)) {
        if (listed.insert(folder.native()).second)
            folders.push_back(std::move(folder));
    }
    keptText = searchPath;
    kept = std::make_shared<const std::vector<fs::path>>(std::move(folders));
    return kept;
}

std::string environment(const char* name, std::string_view fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : std::string(fallback);
}

std::optional<std::string> idBelow(const fs::path& applications, const fs::path& entry)
{
    auto relative = entry.lexically_normal().lexically_relative(applications);
    auto text = relative.string();
    if (relative.empty() || text.starts_with("..") || !text.ends_with(desktopSuffix))
        return std::nullopt;
    for (auto& c : text) {
        if (c == '/')
            c = '-';
    }
    return text;
}

std::optional<struct stat> statusOf(const fs::path& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return status;
}

// A peer's program is looked up on every connection, among the hundreds of entries a desktop holds: an
// entry or service file is read and parsed once while it stays the same file. What it runs is still
// resolved on every lookup, as PATH and the programs' files may change.
ParsedFileCache<DesktopEntry>& entries()
{
    static ParsedFileCache<DesktopEntry> cache([](int fd) { return DesktopEntry::read(fd); });
    return cache;
}

// The first word of a D-Bus service file's Exec, nothing in it when it names none.
struct ServiceProgram {
    std::optional<std::string> program;
};

ParsedFileCache<ServiceProgram>& services()
{
    static ParsedFileCache<ServiceProgram> cache([](int fd) -> std::optional<ServiceProgram> {
        auto file = DesktopKeyFile::read(fd);
        if (!file)
            return std::nullopt;
        auto exec = file->value("D-BUS Service", "Exec");
        return ServiceProgram { .program = exec ? DesktopEntry::firstExecWord(*exec) : std::nullopt };
    });
    return cache;
}

std::optional<fs::path> canonicalFile(const fs::path& path)
{
    std::error_code error;
    auto resolved = fs::canonical(path, error);
    if (error)
        return std::nullopt;
    return resolved;
}

}

DesktopEntryIndex::DesktopEntryIndex(std::vector<fs::path> dataDirectories, std::string searchPath, ProgramSearch::Clock now)
    : m_dataDirectories(std::move(dataDirectories))
    , m_searchPath(searchFoldersOf(searchPath))
    , m_now(std::move(now))
{
}

DesktopEntryIndex DesktopEntryIndex::fromEnvironment()
{
    std::vector<fs::path> folders;
    if (fs::path home(environment("XDG_DATA_HOME", (Paths::homeDirectory() / ".local/share").string())); home.is_absolute())
        folders.push_back(home.lexically_normal());
    for (auto& folder : absoluteFolders(environment("XDG_DATA_DIRS", "/usr/local/share:/usr/share")))
        folders.push_back(std::move(folder));
    return DesktopEntryIndex(std::move(folders), environment("PATH", ""));
}

std::optional<DesktopEntryIndex::Found> DesktopEntryIndex::entryFor(const fs::path& canonicalExecutable) const
{
    // Most entries run other programs: each is told apart by one look at its program's file rather
    // than by resolving every component of its path.
    std::optional<FileIdentity> executable;
    if (auto status = statusOf(canonicalExecutable))
        executable = FileIdentity { .device = status->st_dev, .inode = status->st_ino };
    std::set<std::string> seen;
    // One search for every entry's program: each PATH folder is looked at once.
    ProgramSearch search(*m_searchPath, m_now);
    const auto now = m_now();
    for (const auto& data : m_dataDirectories) {
        const auto applications = data / "applications";
        std::error_code error;
        fs::recursive_directory_iterator walk(applications, fs::directory_options::skip_permission_denied, error);
        for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
            if (!walk->is_regular_file(error) || walk->is_symlink(error))
                continue;
            auto id = idBelow(applications, walk->path());
            if (!id || !seen.insert(*id).second)
                continue;
            auto entry = entries().read(walk->path(), now);
            if (!entry || entry->type != "Application")
                continue;
            Found found { .path = walk->path(), .id = *id, .entry = std::move(*entry), .serviceFile = std::nullopt };
            if (programOf(found, executable, search) == canonicalExecutable)
                return found;
        }
    }
    return std::nullopt;
}

std::optional<DesktopEntryIndex::Found> DesktopEntryIndex::entryAt(const fs::path& path) const
{
    for (const auto& data : m_dataDirectories) {
        auto id = idBelow(data / "applications", path);
        if (!id)
            continue;
        auto entry = DesktopEntry::readFile(path.string());
        if (!entry)
            return std::nullopt;
        return Found { .path = path, .id = *id, .entry = std::move(*entry), .serviceFile = std::nullopt };
    }
    return std::nullopt;
}

std::optional<fs::path> DesktopEntryIndex::programOf(Found& found) const
{
    ProgramSearch search(*m_searchPath, m_now);
    return programOf(found, std::nullopt, search);
}

std::optional<fs::path> DesktopEntryIndex::programOf(Found& found, const std::optional<FileIdentity>& mustBe, ProgramSearch& search) const
{
    found.serviceFile.reset();
    if (!found.entry.dbusActivatable) {
        auto program = found.entry.program();
        return program ? resolvedProgram(*program, mustBe, search) : std::nullopt;
    }
    const auto name = found.id.substr(0, found.id.size() - desktopSuffix.size()) + ".service";
    for (const auto& data : m_dataDirectories) {
        auto service = data / "dbus-1" / "services" / name;
        auto file = services().read(service, m_now());
        if (!file)
            continue;
        if (!file->program)
            return std::nullopt;
        found.serviceFile = service;
        return resolvedProgram(*file->program, mustBe, search);
    }
    return std::nullopt;
}

std::optional<fs::path> DesktopEntryIndex::resolvedProgram(const std::string& program, const std::optional<FileIdentity>& mustBe,
    ProgramSearch& search) const
{
    auto resolved = [&](const fs::path& path, std::optional<struct stat> status) -> std::optional<fs::path> {
        if (mustBe) {
            if (!status)
                status = statusOf(path);
            if (!status || status->st_dev != mustBe->device || status->st_ino != mustBe->inode)
                return std::nullopt;
        }
        return canonicalFile(path);
    };
    if (program.find('/') != std::string::npos)
        return fs::path(program).is_absolute() ? resolved(program, std::nullopt) : std::nullopt;
    // The status that finds the program in PATH is the one it is told apart by.
    auto found = search.find(program);
    return found ? resolved(found->path, found->status) : std::nullopt;
}

}
