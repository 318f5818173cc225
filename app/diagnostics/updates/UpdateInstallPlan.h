#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>

namespace kestrovane {

// How a staged update reaches the installation: the installer program started at quit with a fixed
// argument list and a process descriptor of the application, which it waits on before the swap.
class UpdateInstallPlan {
public:
    // The running installation and the installer program of this build.
    static UpdateInstallPlan application();

    // The installer waits for the application's process: this one unless told.
    UpdateInstallPlan(std::filesystem::path installation, std::filesystem::path installerProgram, pid_t application = ::getpid());

    const std::filesystem::path& installation() const { return m_installation; }

    // Throws UpdaterError (installationNotWritable) when this user cannot replace the installation:
    // one under /usr (the package manager's), on a read-only mount, or in a folder they cannot write;
    // or one whose folder holds files Kestrovane's manifest does not list (a shared prefix as ~/.local),
    // which an update, replacing the folder whole, would take away.
    void checkInstallationReplaceable() const;

    // Starts the installer, which waits for the application to end; answers its id. Throws
    // UpdaterError (installationFailed) when it cannot be started.
    pid_t startInstaller(bool relaunch) const;

    // Once the new version runs, the tree kept for a rollback is no longer needed.
    void discardPreviousInstallation() const;

private:
    std::filesystem::path m_installation;
    std::filesystem::path m_installerProgram;
    pid_t m_application;
};

}
