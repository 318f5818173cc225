#include "platform/process/UpdateInstallerCommand.h"

#include <charconv>

namespace kestrovane {

namespace {

constexpr const char* usage = "Usage: kestrovane-update-installer --wait-fd <n> --installation <path> [--relaunch]";

}

std::vector<std::string> UpdateInstallerCommand::arguments(const Request& request)
{
    std::vector<std::string> list { std::string(programName), "--wait-fd", std::to_string(request.applicationDescriptor), "--installation",
        request.installation.string() };
    if (request.relaunch)
        list.emplace_back("--relaunch");
    return list;
}

UpdateInstallerCommand::Request UpdateInstallerCommand::parse(const std::vector<std::string>& arguments)
{
    Request request;
    bool haveDescriptor = false;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const auto& argument = arguments[index];
        if (argument == "--relaunch") {
            request.relaunch = true;
            continue;
        }
        if (index + 1 >= arguments.size())
            throw UsageError(usage);
        const auto& value = arguments[++index];
        if (argument == "--wait-fd") {
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), request.applicationDescriptor);
            if (error != std::errc() || end != value.data() + value.size() || request.applicationDescriptor < 0)
                throw UsageError("The descriptor to wait on is not a number: " + value);
            haveDescriptor = true;
        } else if (argument == "--installation") {
            request.installation = value;
        } else {
            throw UsageError("Unknown argument: " + argument);
        }
    }
    if (!haveDescriptor || request.installation.empty())
        throw UsageError(usage);
    if (!request.installation.is_absolute() || request.installation.lexically_normal() != request.installation)
        throw UsageError("The installation must be given as a plain absolute path.");
    return request;
}

}
