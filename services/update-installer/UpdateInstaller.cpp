#include "services/update-installer/UpdateInstaller.h"

#include "platform/codeidentity/InstallTreeManifest.h"
#include "platform/codeidentity/InstallTreeSiblings.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

extern char** environ;

namespace kestrovane {

namespace {

[[noreturn]] void fail(const std::string& message)
{
    throw UpdateInstallerError(message);
}

}

void UpdateInstaller::waitForExit(int processDescriptor)
{
    pollfd watched { processDescriptor, POLLIN, 0 };
    for (;;) {
        const int ready = ::poll(&watched, 1, -1);
        if (ready > 0)
            return;
        if (ready < 0 && errno != EINTR)
            fail(std::string("Waiting for Kestrovane to quit failed: ") + std::strerror(errno));
    }
}

void UpdateInstaller::install(const std::filesystem::path& installation, std::string_view manifestPublicKey)
{
    const auto staged = InstallTreeSiblings::stagingFolder(installation);
    const auto previous = InstallTreeSiblings::previousFolder(installation);
    // What was staged may have been changed since: only a tree that still proves whole goes in.
    try {
        InstallTreeManifest::verify(staged, manifestPublicKey, InstallTreeManifest::Unlisted::refusedAnywhere);
    } catch (const InstallTreeError& error) {
        fail("The staged update is not a whole Kestrovane installation: " + error.message());
    }
    std::error_code ignored;
    std::filesystem::remove_all(previous, ignored);
    if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, installation.c_str(), RENAME_EXCHANGE) != 0)
        fail(std::string("The update could not be put in place: ") + std::strerror(errno));
    // The installation is the new version now; the old one waits for a rollback under its own name.
    if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, previous.c_str(), RENAME_NOREPLACE) != 0)
        fail(std::string("The previous version could not be set aside: ") + std::strerror(errno));
}

void UpdateInstaller::relaunch(const std::filesystem::path& installation)
{
    const auto program = (installation / "bin" / "kestrovane").string();
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    char* argv[] = { const_cast<char*>(program.c_str()), nullptr };
    pid_t child = 0;
    const int error = ::posix_spawn(&child, program.c_str(), nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        fail(std::string("The new version could not be started: ") + std::strerror(error));
}

}
