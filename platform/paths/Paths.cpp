#include "platform/paths/Paths.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <linux/openat2.h>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <utility>
#include <unistd.h>
#include <vector>

namespace kestrovane::Paths {

namespace {

std::mutex& overridesMutex()
{
    static std::mutex mutex;
    return mutex;
}

Overrides& currentOverrides()
{
    static Overrides overrides;
    return overrides;
}

std::optional<std::filesystem::path> overridden(std::optional<std::filesystem::path> Overrides::*member)
{
    std::lock_guard lock(overridesMutex());
    return currentOverrides().*member;
}

// The base-directory rules: a variable that is unset, empty or relative is ignored.
std::optional<std::filesystem::path> absoluteEnvironmentPath(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value || value[0] != '/')
        return std::nullopt;
    return std::filesystem::path(value);
}

std::filesystem::path xdgBase(std::optional<std::filesystem::path> Overrides::*member, const char* variable,
    const char* fallback)
{
    if (auto path = overridden(member))
        return *path;
    if (auto path = absoluteEnvironmentPath(variable))
        return *path;
    return homeDirectory() / fallback;
}

std::filesystem::path runningExecutable()
{
    std::vector<char> buffer(4096);
    ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0)
        return std::filesystem::current_path() / "bin" / "kestrovane";
    return std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(length)));
}

}

std::filesystem::path homeDirectory()
{
    if (auto path = overridden(&Overrides::home))
        return *path;
    if (auto path = absoluteEnvironmentPath("HOME"))
        return *path;
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}

std::string abbreviatedWithTilde(std::string_view path)
{
    std::string home = homeDirectory().string();
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    if (home.size() <= 1 || !path.starts_with(home))
        return std::string(path);
    auto rest = path.substr(home.size());
    if (!rest.empty() && rest.front() != '/')
        return std::string(path);
    return "~" + std::string(rest);
}

std::filesystem::path supportDirectory(bool developmentChannel)
{
    return xdgBase(&Overrides::dataHome, "XDG_DATA_HOME", ".local/share")
        / (developmentChannel ? "Kestrovane Dev" : "Kestrovane");
}

std::filesystem::path configDirectory()
{
    return xdgBase(&Overrides::configHome, "XDG_CONFIG_HOME", ".config") / "Kestrovane";
}

std::filesystem::path stateDirectory()
{
    return xdgBase(&Overrides::stateHome, "XDG_STATE_HOME", ".local/state") / "Kestrovane";
}

std::optional<std::filesystem::path> relativeToHome(const std::filesystem::path& folder)
{
    const auto standardized = [](const std::filesystem::path& path) {
        auto text = path.lexically_normal().string();
        while (text.size() > 1 && text.back() == '/')
            text.pop_back();
        return text;
    };
    const auto home = standardized(homeDirectory());
    const auto place = standardized(folder);
    if (home == "/" || !place.starts_with(home + "/"))
        return std::nullopt;
    return std::filesystem::path(place.substr(home.size() + 1));
}

namespace {

// The text of "$XDG_CONFIG_HOME/user-dirs.dirs", read only when it is a regular file, and at most as much
// as any such file holds: a FIFO or a device there must not hold up whoever asks for a folder.
std::string userDirsText()
{
    constexpr std::size_t limit = 64 * 1024;
    const auto file = xdgBase(&Overrides::configHome, "XDG_CONFIG_HOME", ".config") / "user-dirs.dirs";
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return {};
    std::string text;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        text.resize(limit);
        std::size_t length = 0;
        while (length < limit) {
            const ssize_t count = ::read(fd, text.data() + length, limit - length);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            length += static_cast<std::size_t>(count);
        }
        text.resize(length);
    }
    ::close(fd);
    return text;
}

// One XDG user directory, else the folder of that name in the home folder.
std::filesystem::path userDirectory(std::string_view key, const char* fallbackName)
{
    const auto home = homeDirectory();
    return userDirectorySetting(userDirsText(), key, home).value_or(home / fallbackName);
}

}

std::optional<std::filesystem::path> userDirectorySetting(std::string_view userDirsText, std::string_view key, const std::filesystem::path& home)
{
    const std::string prefix = std::string(key) + "=\"";
    std::optional<std::filesystem::path> found;
    while (!userDirsText.empty()) {
        const auto end = userDirsText.find('\n');
        const std::string_view line = userDirsText.substr(0, end);
        userDirsText.remove_prefix(end == std::string_view::npos ? userDirsText.size() : end + 1);
        if (!line.starts_with(prefix) || line.size() < prefix.size() + 1 || line.back() != '"')
            continue;
        const std::string_view value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        if (value.starts_with("$HOME/"))
            found = home / value.substr(6);
        else if (value.starts_with('/'))
            found = std::filesystem::path(value);
        else
            found.reset();
    }
    if (!found || found->lexically_normal() == home.lexically_normal() || found->lexically_normal() == (home / "").lexically_normal())
        return std::nullopt;
    return found;
}

std::filesystem::path desktopDirectory()
{
    return userDirectory("XDG_DESKTOP_DIR", "Desktop");
}

std::filesystem::path videosDirectory()
{
    return userDirectory("XDG_VIDEOS_DIR", "Videos");
}

std::filesystem::path picturesDirectory()
{
    return userDirectory("XDG_PICTURES_DIR", "Pictures");
}

std::filesystem::path cacheDirectory(bool developmentChannel)
{
    return xdgBase(&Overrides::cacheHome, "XDG_CACHE_HOME", ".cache") / (developmentChannel ? "Kestrovane Dev" : "Kestrovane");
}

std::filesystem::path temporaryDirectory()
{
    if (auto path = overridden(&Overrides::temporaryDirectory))
        return *path;
    return absoluteEnvironmentPath("TMPDIR").value_or("/tmp");
}

std::filesystem::path scratchDirectory()
{
    if (auto runtime = absoluteEnvironmentPath("XDG_RUNTIME_DIR"))
        return *runtime / "kestrovane";
    return cacheDirectory() / "scratch";
}

std::filesystem::path installTree()
{
    if (auto path = overridden(&Overrides::installTree))
        return *path;
    return runningExecutable().parent_path().parent_path();
}

std::filesystem::path resourceDirectory()
{
    return resourceDirectory(installTree());
}

std::filesystem::path resourceDirectory(const std::filesystem::path& installTree)
{
    return installTree / "share" / "kestrovane";
}

std::filesystem::path programPath(const std::string& name)
{
    return installTree() / "bin" / name;
}

namespace {

// Whether the path is absolute and spelled as realpath spells what it resolves to: no empty, "." or
// ".." component and no slash at the end.
bool isSpelledCanonically(std::string_view path)
{
    if (!path.starts_with('/'))
        return false;
    if (path.size() == 1)
        return true;
    for (std::size_t start = 1; start <= path.size();) {
        const auto end = std::min(path.find('/', start), path.size());
        const auto component = path.substr(start, end - start);
        if (component.empty() || component == "." || component == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// Whether the path names something that every component of reaches without meeting a link: then it
// is its own resolved path. One lookup by the kernel, where realpath asks about each component.
bool resolvesWithoutLinks(const std::string& path)
{
    open_how how {};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    const auto fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
    if (fd < 0)
        return false;
    ::close(static_cast<int>(fd));
    return true;
}

}

std::optional<std::string> canonicalPath(std::string_view path)
{
    if (path.empty() || path.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::string text(path);
    // Any other path (one through a link, one that does not resolve, a kernel without openat2) is
    // answered by realpath itself.
    if (isSpelledCanonically(text) && resolvesWithoutLinks(text))
        return text;
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(text.c_str(), nullptr), &std::free);
    if (!resolved)
        return std::nullopt;
    return std::string(resolved.get());
}

std::optional<std::filesystem::path> runningProgram()
{
    // The link's length is not known in advance: a buffer it fills completely may have cut it short.
    for (std::size_t size = 256; size <= 1024 * 1024; size *= 2) {
        std::vector<char> buffer(size);
        ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length <= 0)
            return std::nullopt;
        if (static_cast<std::size_t>(length) < buffer.size()) {
            auto resolved = canonicalPath(std::string_view(buffer.data(), static_cast<std::size_t>(length)));
            if (!resolved)
                return std::nullopt;
            return std::filesystem::path(*resolved);
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> treeOfProgram(const std::filesystem::path& resolvedProgram)
{
    const auto folder = resolvedProgram.parent_path();
    if (!resolvedProgram.is_absolute() || !resolvedProgram.has_filename() || folder.filename() != "bin" || folder == folder.parent_path())
        return std::nullopt;
    return folder.parent_path();
}

std::optional<std::filesystem::path> runningProgramTree()
{
    auto program = runningProgram();
    return program ? treeOfProgram(*program) : std::nullopt;
}

ScopedOverrides::ScopedOverrides(Overrides overrides)
{
    std::lock_guard lock(overridesMutex());
    m_previous = std::exchange(currentOverrides(), std::move(overrides));
}

ScopedOverrides::~ScopedOverrides()
{
    std::lock_guard lock(overridesMutex());
    currentOverrides() = std::move(m_previous);
}

}
