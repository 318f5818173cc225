#include "platform/paths/BundleDictionary.h"

#include "platform/json/JsonParsing.h"
#include "platform/paths/Paths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrovane::BundleDictionary {

namespace {

// The file descriptor layer lies above this one, so the dictionary's descriptor has its own owner.
class OpenedFile {
public:
    explicit OpenedFile(int fd)
        : m_fd(fd)
    {
    }
    ~OpenedFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

[[noreturn]] void fail(const std::string& what)
{
    throw BundleDictionaryError("The information dictionary " + what);
}

}

std::filesystem::path file(const std::filesystem::path& tree)
{
    return Paths::resourceDirectory(tree) / std::filesystem::path(relativePath).filename();
}

std::optional<Strings> readFile(const std::filesystem::path& path)
{
    OpenedFile opened(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY));
    if (opened.get() < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        fail(errno == ELOOP ? "is a symbolic link" : std::string("cannot be opened: ") + std::strerror(errno));
    }
    return decode(readBytes(opened.get()));
}

std::string readBytes(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        fail("is not a regular file");
    if (status.st_size < 0 || static_cast<std::uint64_t>(status.st_size) > maximumSize)
        fail("is too large");
    // One byte beyond the size tells a file that grew after its status was read.
    std::string bytes(static_cast<std::size_t>(status.st_size) + 1, '\0');
    std::size_t length = 0;
    while (length < bytes.size()) {
        ssize_t count = ::pread(fd, bytes.data() + length, bytes.size() - length, static_cast<off_t>(length));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            fail(std::string("cannot be read: ") + std::strerror(errno));
        if (count == 0)
            break;
        length += static_cast<std::size_t>(count);
    }
    if (length > static_cast<std::size_t>(status.st_size))
        fail("changed while it was read");
    bytes.resize(length);
    return bytes;
}

Strings decode(std::string_view bytes)
{
    nlohmann::json document;
    try {
        document = parseJson(bytes);
    } catch (const Error&) {
        fail("is not JSON");
    }
    if (!document.is_object())
        fail("is not a JSON object");
    Strings strings;
    for (const auto& [key, value] : document.items()) {
        if (value.is_string())
            strings.emplace(key, value.get<std::string>());
    }
    return strings;
}

std::optional<std::string> string(const std::filesystem::path& tree, std::string_view key)
{
    try {
        auto strings = readFile(file(tree));
        if (!strings)
            return std::nullopt;
        auto found = strings->find(key);
        if (found == strings->end())
            return std::nullopt;
        return found->second;
    } catch (const BundleDictionaryError&) {
        return std::nullopt;
    }
}

}
