#pragma once

#include "platform/error/Error.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace kestrovane {

struct UpdateInstallerError : Error {
    explicit UpdateInstallerError(const std::string& message)
        : Error("updateInstaller.failed", message)
    {
    }
};

// The program that puts a staged update in place once the application has quit: it waits for the
// application's exit on the process descriptor the application handed down, checks the staged tree
// against its manifest once more, exchanges it with the installation in one rename, keeps the previous
// tree beside it for a rollback, and starts the new version only when asked (its command line is
// UpdateInstallerCommand's). A failure before the
// exchange leaves the installation exactly as it was.
namespace UpdateInstaller {

// Returns once the process has ended.
void waitForExit(int processDescriptor);
// Exchanges the staged tree with the installation and moves the previous one aside. Throws
// UpdateInstallerError; the installation is untouched unless the exchange itself took place.
void install(const std::filesystem::path& installation, std::string_view manifestPublicKey);
// Starts the installation's application, detached in its own session.
void relaunch(const std::filesystem::path& installation);

}

}
