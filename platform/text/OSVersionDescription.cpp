#include "platform/text/OSVersionDescription.h"

#include <sys/utsname.h>

#include <fstream>
#include <string_view>
#include <system_error>

namespace kestrovane {

namespace {

// A value of os-release, with its quotes taken off.
std::string unquoted(std::string value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

std::string prettyName(const std::filesystem::path& osRelease)
{
    static constexpr std::string_view key = "PRETTY_NAME=";
    std::ifstream file(osRelease);
    std::string line;
    while (std::getline(file, line)) {
        if (line.starts_with(key)) {
            auto value = unquoted(line.substr(key.size()));
            if (!value.empty())
                return value;
        }
    }
    return "Linux";
}

}

std::string osVersionDescription(const std::filesystem::path& osRelease, const std::string& kernelRelease)
{
    const std::string name = prettyName(osRelease);
    return kernelRelease.empty() ? name : name + " (" + kernelRelease + ")";
}

std::string osVersionDescription()
{
    std::filesystem::path osRelease = "/etc/os-release";
    std::error_code error;
    if (!std::filesystem::exists(osRelease, error))
        osRelease = "/usr/lib/os-release";
    utsname system {};
    const std::string release = uname(&system) == 0 ? std::string(system.release) : std::string();
    return osVersionDescription(osRelease, release);
}

}
