#include "tests/support/TemporaryDirectory.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

namespace kestrovane::test {

namespace {

std::filesystem::path temporaryBase()
{
    const char* base = std::getenv("TMPDIR");
    return base && *base ? base : "/tmp";
}

}

TemporaryDirectory::TemporaryDirectory()
    : TemporaryDirectory(temporaryBase())
{
}

TemporaryDirectory::TemporaryDirectory(const std::filesystem::path& base)
{
    std::string pattern = (base / "kestrovane-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
        throw std::runtime_error("mkdtemp failed for " + pattern);
    m_path = buffer.data();
}

TemporaryDirectory::~TemporaryDirectory()
{
    std::error_code ignored;
    // Tests may leave read-only folders behind; make them writable so removal succeeds.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_path, ignored);
}

std::filesystem::path TemporaryDirectory::write(const std::filesystem::path& relative, std::string_view bytes) const
{
    auto target = m_path / relative;
    std::filesystem::create_directories(target.parent_path());
    writeFile(target, bytes);
    return target;
}

namespace {

// Whether no folder from the root down to path, path included, is writable by group or others.
bool nobodyElseWritesAbove(const std::filesystem::path& path)
{
    std::filesystem::path folder;
    for (const auto& component : path) {
        folder /= component;
        struct stat status {};
        if (::stat(folder.c_str(), &status) != 0 || (status.st_mode & 022) != 0)
            return false;
    }
    return true;
}

// The first of the parents that nobody else writes above (the first one when none is), with the
// fixtures' folder made in it.
std::filesystem::path privateFixtureBaseIn(const std::vector<std::filesystem::path>& parents)
{
    auto parent = std::find_if(parents.begin(), parents.end(), [](const auto& candidate) {
        std::error_code ignored;
        std::filesystem::create_directories(candidate, ignored);
        return nobodyElseWritesAbove(candidate);
    });
    auto base = (parent == parents.end() ? parents.front() : *parent) / "kestrovane-private-fixtures";
    std::filesystem::create_directories(base);
    std::filesystem::permissions(base, std::filesystem::perms::owner_all);
    return base;
}

std::vector<std::filesystem::path> userCacheFolders()
{
    std::vector<std::filesystem::path> folders;
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/')
        folders.emplace_back(cache);
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        folders.push_back(std::filesystem::path(home) / ".cache");
    return folders;
}

}

std::filesystem::path privateFixtureBase()
{
    // Beside the test program, unless the build tree lies below a shared folder (a checkout in /tmp,
    // say); then in the user's cache folder.
    std::vector<std::filesystem::path> parents { std::filesystem::read_symlink("/proc/self/exe").parent_path() };
    for (auto& folder : userCacheFolders())
        parents.push_back(std::move(folder));
    return privateFixtureBaseIn(parents);
}

std::filesystem::path shortPrivateFixtureBase()
{
    // The user's cache folder is usually the shorter path: a build tree can be nested deeply.
    auto parents = userCacheFolders();
    parents.push_back(std::filesystem::read_symlink("/proc/self/exe").parent_path());
    return privateFixtureBaseIn(parents);
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

bool temporaryFolderIsStickyOfRoot()
{
    struct stat status {};
    return ::lstat("/tmp", &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == 0 && (status.st_mode & S_ISVTX) != 0;
}

}
