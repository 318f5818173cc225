#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace kestrovane {

// The one owner of an open descriptor: closes it when it goes away.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) noexcept
        : m_fd(fd)
    {
    }
    ~FileDescriptor() { reset(); }

    FileDescriptor(FileDescriptor&& other) noexcept
        : m_fd(other.release())
    {
    }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const noexcept { return m_fd; }
    bool isOpen() const noexcept { return m_fd >= 0; }
    explicit operator bool() const noexcept { return isOpen(); }

    // Gives up ownership without closing.
    int release() noexcept { return std::exchange(m_fd, -1); }
    void reset(int fd = -1) noexcept;

private:
    int m_fd = -1;
};

// At most the first limit bytes of an open file, read from its start whatever its offset; nothing
// when a read fails.
std::optional<std::string> readAtMost(int fd, std::size_t limit);
// The same for a descriptor just opened, still at its start, read in sequence: a text the kernel makes
// as it is read (a /proc entry) is then made once, where a read at an offset past its start would make
// it anew and could join two versions of it.
std::optional<std::string> readAtMostFromOpening(int fd, std::size_t limit);

}
