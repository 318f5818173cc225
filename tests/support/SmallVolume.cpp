#include "tests/support/SmallVolume.h"

#include "tests/support/TemporaryDirectory.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace kestrovane::test {

namespace {

// unshare moves only the calling thread: the others would keep writing through the machine's table.
bool runsOneThread()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("Threads:"))
            return std::stoi(line.substr(8)) == 1;
    }
    return false;
}

}

std::optional<std::string> enterPrivateMountTable()
{
    if (!runsOneThread())
        return std::string("the program already runs threads");
    if (::unshare(CLONE_NEWNS) != 0)
        return std::string("no mount namespace could be made: ") + std::strerror(errno);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("the mount table could not be made private: ") + std::strerror(errno);
    return std::nullopt;
}

SmallVolume::SmallVolume(std::size_t bytes, const std::optional<std::string>& mountTableProblem)
    : m_path(privateFixtureBase() / ("volume-" + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this))))
{
    if (mountTableProblem) {
        m_problem = *mountTableProblem;
        return;
    }
    std::error_code error;
    std::filesystem::create_directories(m_path, error);
    if (error) {
        m_problem = "no mount point: " + error.message();
        return;
    }
    const auto options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount("tmpfs", m_path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        m_problem = std::string("no tmpfs volume could be mounted: ") + std::strerror(errno);
        return;
    }
    m_mounted = true;
}

SmallVolume::~SmallVolume()
{
    if (m_mounted)
        ::umount2(m_path.c_str(), MNT_DETACH);
    std::error_code ignored;
    std::filesystem::remove(m_path, ignored);
}

void SmallVolume::fill() const
{
    const int fd = ::open((m_path / ".filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::vector<char> block(4096, 'x');
    for (std::size_t size = block.size(); size > 0; size /= 2) {
        while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
        }
    }
    ::close(fd);
}

}
