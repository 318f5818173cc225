#include "platform/process/UpdateInstallerCommand.h"

#include <gtest/gtest.h>

namespace kestrovane::updateInstallerCommandTests {

using Command = std::vector<std::string>;

TEST(UpdateInstallerCommand, TheWrittenCommandReadsBackAndNothingElseIsAccepted)
{
    const UpdateInstallerCommand::Request request { 3, "/home/ada/Applications/Kestrovane", true };
    const auto written = UpdateInstallerCommand::arguments(request);
    EXPECT_EQ(written, (Command { "kestrovane-update-installer", "--wait-fd", "3", "--installation", "/home/ada/Applications/Kestrovane", "--relaunch" }));
    const auto read = UpdateInstallerCommand::parse(Command(written.begin() + 1, written.end()));
    EXPECT_EQ(read.applicationDescriptor, 3);
    EXPECT_EQ(read.installation, request.installation);
    EXPECT_TRUE(read.relaunch);

    const std::string usage = "Usage: kestrovane-update-installer --wait-fd <n> --installation <path> [--relaunch]";
    struct Case {
        const char* name;
        Command arguments;
        std::string message;
    };
    const Case cases[] = {
        { "nothing", {}, usage },
        { "no installation", { "--wait-fd", "3" }, usage },
        { "a value missing", { "--wait-fd", "3", "--installation" }, usage },
        { "a descriptor that is no number", { "--wait-fd", "3x", "--installation", "/opt/k" }, "The descriptor to wait on is not a number: 3x" },
        { "a relative installation", { "--wait-fd", "3", "--installation", "opt/k" }, "The installation must be given as a plain absolute path." },
        { "a path with a parent step", { "--wait-fd", "3", "--installation", "/opt/../etc" }, "The installation must be given as a plain absolute path." },
        { "an unknown option", { "--wait-fd", "3", "--installation", "/opt/k", "--run", "sh" }, "Unknown argument: --run" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        try {
            UpdateInstallerCommand::parse(testCase.arguments);
            ADD_FAILURE() << "accepted";
        } catch (const UpdateInstallerCommand::UsageError& error) {
            EXPECT_EQ(error.message(), testCase.message);
        }
    }
}

}
