#include "app/setup/AutomationSetupInstallerFailure.h"
#include "platform/error/ErrorCaseName.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace kestrovane::automationSetupInstallerFailureTests {
namespace {

using namespace AutomationSetupInstaller;

ReplacementPrompt promptSeeing(SetupEntrySnapshot commandSnapshot)
{
    return { .commandFromApp = "Kestrovane Dev",
        .commandToApp = "Kestrovane",
        .confirmationToken = { .commandPath = "/home/ann/.local/bin/kestrovane", .commandSnapshot = std::move(commandSnapshot) } };
}

TEST(AutomationSetupInstallerFailure, EqualByCaseAndPayload)
{
    struct Case {
        const char* name;
        Failure first;
        Failure second;
        bool equal;
    };
    const std::vector<Case> cases {
        { "one path", Failure::unsafeSkillPath("~/.agents/skills/kestrovane/SKILL.md"),
            Failure::unsafeSkillPath("~/.agents/skills/kestrovane/SKILL.md"), true },
        { "two paths", Failure::unsafeSkillPath("~/a"), Failure::unsafeSkillPath("~/b"), false },
        { "one path, two cases", Failure::unsafeSkillPath("~/a"), Failure::legacySkillConflict("~/a"), false },
        { "one path, the command's case", Failure::commandPathOccupied("~/a"), Failure::legacySkillConflict("~/a"), false },
        { "busy twice", Failure::operationLock(OperationLockFailure::busy()), Failure::operationLock(OperationLockFailure::busy()), true },
        { "busy and unsafe", Failure::operationLock(OperationLockFailure::busy()),
            Failure::operationLock(OperationLockFailure::unsafe("~/.kestrovane-automation-setup-lock-v1")), false },
        { "unsafe at two paths", Failure::operationLock(OperationLockFailure::unsafe("~/a")),
            Failure::operationLock(OperationLockFailure::unsafe("~/b")), false },
        { "prompts of one state", Failure::needsReplacementConfirmation(promptSeeing({ SetupEntrySnapshot::Missing {} })),
            Failure::needsReplacementConfirmation(promptSeeing({ SetupEntrySnapshot::Missing {} })), true },
        { "prompts of two states", Failure::needsReplacementConfirmation(promptSeeing({ SetupEntrySnapshot::Missing {} })),
            Failure::needsReplacementConfirmation(promptSeeing({ SetupEntrySnapshot::Unreadable { .errorNumber = EACCES } })), false },
        { "two write texts", Failure::writeFailed("short write while installing agent instructions"),
            Failure::writeFailed("No space left on device"), false },
        { "a write text and a path", Failure::writeFailed("~/a"), Failure::unsafeSkillPath("~/a"), false },
        { "two cases without payload", Failure::payloadMissing(), Failure::noWritableDirectory(), false },
        { "one case without payload", Failure::appLocationNotStable(), Failure::appLocationNotStable(), true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.first == testCase.second, testCase.equal);
        EXPECT_EQ(testCase.second == testCase.first, testCase.equal);
    }
}

TEST(AutomationSetupInstallerFailure, PayloadsAreReadBackByTheirOwnCase)
{
    const auto occupied = Failure::commandPathOccupied("~/.local/bin/kestrovane");
    EXPECT_EQ(occupied.displayPath(), "~/.local/bin/kestrovane");
    EXPECT_EQ(occupied.writeFailureMessage(), "");
    const auto outside = Failure::dataFolderOutsideHome("/srv/data/Kestrovane");
    EXPECT_EQ(outside.displayPath(), "/srv/data/Kestrovane");
    EXPECT_EQ(outside, Failure::dataFolderOutsideHome("/srv/data/Kestrovane"));
    EXPECT_NE(outside, Failure::dataFolderOutsideHome("/srv/other/Kestrovane"));
    const auto write = Failure::writeFailed("setup publish raced newer state; previous destination was preserved");
    EXPECT_EQ(write.writeFailureMessage(), "setup publish raced newer state; previous destination was preserved");
    EXPECT_EQ(write.displayPath(), "");
    const auto lock = Failure::operationLock(OperationLockFailure::unsafe("~/.kestrovane-automation-setup-lock-v1"));
    ASSERT_TRUE(lock.operationLockFailure());
    EXPECT_EQ(lock.operationLockFailure()->path(), "~/.kestrovane-automation-setup-lock-v1");
    EXPECT_FALSE(lock.replacementPrompt());
    const auto prompt = promptSeeing({ SetupEntrySnapshot::Missing {} });
    EXPECT_EQ(Failure::needsReplacementConfirmation(prompt).replacementPrompt(), prompt);

    EXPECT_EQ(plainDescription(Failure::noWritableDirectory()), "noWritableDirectory");
    EXPECT_EQ(plainDescription(lock), "operationLock");
    EXPECT_EQ(plainDescription(SetupMutationError::stateChanged()), "stateChanged");
    EXPECT_EQ(SetupMutationError::stateChanged(), SetupMutationError::stateChanged());
}

}
}
