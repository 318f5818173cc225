#include "app/diagnostics/updates/UpdateInstallPlan.h"

#include "app/diagnostics/updates/UpdaterError.h"
#include "platform/codeidentity/InstallTreeManifest.h"
#include "platform/codeidentity/InstallTreeSiblings.h"
#include "platform/fs/FileDescriptor.h"
#include "platform/paths/Paths.h"
#include "platform/process/UpdateInstallerCommand.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <system_error>
#include <vector>

extern char** environ;

namespace kestrovane {

namespace {

UpdaterError notReplaceable()
{
    return UpdaterError(UpdaterError::Code::installationNotWritable,
        "This installation of Kestrovane cannot be updated here: updates are managed by the system’s package manager.");
}

UpdaterError sharedFolder()
{
    return UpdaterError(UpdaterError::Code::installationNotWritable,
        "This installation of Kestrovane cannot be updated here: its folder holds files that are not Kestrovane’s. Install the new version the way you installed this one.");
}

// An update replaces the installation's folder whole, by one rename: done to a shared install prefix
// (~/.local, say) it would take every other package's files with it. Only a folder whose every file
// Kestrovane's manifest lists is its own to replace.
bool holdsKestrovaneAlone(const std::filesystem::path& installation)
{
    try {
        return !InstallTreeManifest::firstUnlistedFile(installation);
    } catch (const InstallTreeError&) {
        return false;
    }
}

bool isBelow(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    const auto relative = path.lexically_normal().lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

}

UpdateInstallPlan UpdateInstallPlan::application()
{
    return UpdateInstallPlan(Paths::installTree(), Paths::programPath(std::string(UpdateInstallerCommand::programName)));
}

UpdateInstallPlan::UpdateInstallPlan(std::filesystem::path installation, std::filesystem::path installerProgram, pid_t application)
    : m_installation(std::move(installation).lexically_normal())
    , m_installerProgram(std::move(installerProgram))
    , m_application(application)
{
}

void UpdateInstallPlan::checkInstallationReplaceable() const
{
    if (isBelow(m_installation, "/usr") || m_installation == "/usr")
        throw notReplaceable();
    struct statvfs volume {};
    if (::statvfs(m_installation.c_str(), &volume) != 0 || (volume.f_flag & ST_RDONLY))
        throw notReplaceable();
    if (::access(m_installation.c_str(), W_OK) != 0 || ::access(m_installation.parent_path().c_str(), W_OK) != 0)
        throw notReplaceable();
    if (!holdsKestrovaneAlone(m_installation))
        throw sharedFolder();
}

pid_t UpdateInstallPlan::startInstaller(bool relaunch) const
{
    FileDescriptor processDescriptor(static_cast<int>(::syscall(SYS_pidfd_open, m_application, 0)));
    if (!processDescriptor)
        throw UpdaterError(UpdaterError::Code::installationFailed, std::string("The update installer could not be started: ") + std::strerror(errno));
    // The descriptor reaches the installer as its 3, whatever number it has here.
    constexpr int handedDown = 3;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, processDescriptor.get(), handedDown);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    auto arguments = UpdateInstallerCommand::arguments({ handedDown, m_installation, relaunch });
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int error = ::posix_spawn(&child, m_installerProgram.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw UpdaterError(UpdaterError::Code::installationFailed, std::string("The update installer could not be started: ") + std::strerror(error));
    return child;
}

void UpdateInstallPlan::discardPreviousInstallation() const
{
    std::error_code ignored;
    std::filesystem::remove_all(InstallTreeSiblings::previousFolder(m_installation), ignored);
}

}
