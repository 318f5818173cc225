#include "tests/support/PrivateCommandFolder.h"

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

namespace kestrovane::test {

std::optional<std::string> hideMachineCommandFolder()
{
    constexpr const char* folder = "/usr/local/bin";
    if (::unshare(CLONE_NEWNS) != 0)
        return std::string("no mount namespace: ") + std::strerror(errno);
    // A private copy of the mount table, so that nothing mounted here reaches the machine's.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("the mounts could not be made private: ") + std::strerror(errno);
    if (::mount("tmpfs", folder, "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755,size=1m") != 0)
        return std::string("no empty ") + folder + ": " + std::strerror(errno);
    return std::nullopt;
}

}
