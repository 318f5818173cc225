#pragma once

#include "platform/error/Error.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

// The command line of the update installer, which the application writes and the installer reads:
// "--wait-fd <n> --installation <plain absolute path> [--relaunch]", nothing else.
namespace UpdateInstallerCommand {

inline constexpr std::string_view programName = "kestrovane-update-installer";

struct UsageError : Error {
    explicit UsageError(const std::string& message)
        : Error("updateInstaller.usage", message)
    {
    }
};

struct Request {
    // A process descriptor of the application, open in the installer.
    int applicationDescriptor = -1;
    std::filesystem::path installation;
    bool relaunch = false;
};

// The whole argument vector, the program's name first.
std::vector<std::string> arguments(const Request&);
// The arguments after the program's name. Throws UsageError.
Request parse(const std::vector<std::string>& arguments);

}

}
