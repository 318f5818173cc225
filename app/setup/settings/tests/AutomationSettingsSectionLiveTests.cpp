#include "app/setup/settings/AutomationSettingsSectionModel.h"

#include "platform/exec/MainExecutor.h"
#include "tests/support/TemporaryDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

namespace kestrovane::AutomationSettingsSection {
namespace {

using AutomationMCPRegistration::ProbeStatus;

// How many agents the live check for connections left behind answered with a refused command place,
// asked about the user's own command place in a new home; 100 when it never answered.
int refusedAnswersInANewHome()
{
    test::TemporaryDirectory home;
    ::setenv("HOME", home.path().c_str(), 1);
    const auto command = std::filesystem::canonical(home.path()) / ".local/bin/kestrovane";
    std::optional<AutomationMCPRegistration::ProbeSummary> answer;
    Environment::live().probeRemovalResidue({ command }, [&](AutomationMCPRegistration::ProbeSummary summary) { answer = std::move(summary); });
    if (!MainExecutor::shared().runUntil([&] { return answer.has_value(); }, 60))
        return 100;
    int refused = 0;
    for (const auto& result : answer->results) {
        const auto* failed = std::get_if<ProbeStatus::Failed>(&result.status.value);
        if (failed && failed->failure.kind() == AutomationMCPRegistration::Failure::Kind::invalidCommandURL)
            ++refused;
    }
    return refused;
}

// The Automation pane of a first launch asks whether an earlier setup left connections to the command
// behind. Judged without the installer's folder checks every command place was refused, which reads as
// something left behind: the pane said "Partially set up" on every new machine.
TEST(AutomationSettingsSectionLive, TheResidueCheckOfANewHomeAcceptsTheUsersOwnCommandPlace)
{
    // In a process of its own: the live runtime reads the home once, when it is first used.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(::_exit(refusedAnswersInANewHome()), testing::ExitedWithCode(0), "");
}

}
}
