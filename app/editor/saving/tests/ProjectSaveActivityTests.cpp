#include "app/editor/saving/ProjectSaveActivity.h"
#include "app/state/windows/EditorFileIdentity.h"
#include "tests/support/TemporaryDirectory.h"

#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace projectSaveActivityTests {

using namespace kestrovane;

namespace {

struct Activity {
    ManualClock clock;
    MainExecutor executor { clock };
    ProjectSaveActivity activity { executor };
    std::vector<std::string> resumed;

    void wait(const std::string& name)
    {
        activity.waitUntilIdle([this, name] { resumed.push_back(name); });
    }
};

}


TEST(ProjectSaveActivity, WithNothingInFlightAWaiterResumesAtOnce)
{
    Activity fixture;
    fixture.wait("first");
    EXPECT_EQ(fixture.resumed, std::vector<std::string> { "first" });
    EXPECT_EQ(fixture.executor.runUntilIdle(), 0u);
}

TEST(ProjectSaveActivity, WaitersResumeInOrderOnALaterTurnOnceTheLastSaveEnds)
{
    Activity fixture;
    auto& activity = fixture.activity;
    activity.begin();
    activity.begin();
    fixture.wait("first");
    fixture.wait("second");

    activity.end();
    fixture.executor.runUntilIdle();
    EXPECT_TRUE(fixture.resumed.empty()) << "one save is still in flight";
    EXPECT_EQ(activity.inFlightCount(), 1);

    activity.end();
    EXPECT_TRUE(fixture.resumed.empty()) << "waiters resume on a later turn, not inside end()";
    fixture.executor.runUntilIdle();
    EXPECT_EQ(fixture.resumed, (std::vector<std::string> { "first", "second" }));
}

TEST(ProjectSaveActivity, AnUnmatchedEndStaysAtZeroAndResumesNobodyTwice)
{
    Activity fixture;
    auto& activity = fixture.activity;
    activity.end();
    EXPECT_EQ(activity.inFlightCount(), 0);
    activity.begin();
    fixture.wait("waiter");
    activity.end();
    activity.end();
    fixture.executor.runUntilIdle();
    EXPECT_EQ(activity.inFlightCount(), 0);
    EXPECT_EQ(fixture.resumed, std::vector<std::string> { "waiter" });
    activity.begin();
    EXPECT_EQ(activity.inFlightCount(), 1) << "the count was never driven below zero";
}

TEST(ProjectSaveActivity, AWaiterWhoseTurnComesDuringANewSaveWaitsForThatSaveToo)
{
    Activity fixture;
    auto& activity = fixture.activity;
    activity.begin();
    fixture.wait("waiter");
    activity.end();
    // Before the waiter runs, another save begins.
    activity.begin();
    fixture.executor.runUntilIdle();
    EXPECT_TRUE(fixture.resumed.empty());

    activity.end();
    fixture.executor.runUntilIdle();
    EXPECT_EQ(fixture.resumed, std::vector<std::string> { "waiter" });
}

TEST(EditorFileIdentity, NamesTheFileWhateverPathLeadsToIt)
{
    test::TemporaryDirectory folder;
    const auto file = folder / "project.kestrovane";
    std::filesystem::create_directory(file);
    const auto link = folder / "link";
    std::filesystem::create_directory_symlink(file, link);
    const auto other = folder / "other";
    std::filesystem::create_directory(other);

    const auto identity = EditorFileIdentity::of(Url::fileUrl(file.string()));
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(EditorFileIdentity::of(Url::fileUrl(link.string())), identity);
    EXPECT_NE(EditorFileIdentity::of(Url::fileUrl(other.string())), identity);
    EXPECT_FALSE(EditorFileIdentity::of(Url::fileUrl((folder / "missing").string())).has_value());
    EXPECT_FALSE(EditorFileIdentity::of(*Url::fromString("file://server" + file.string())).has_value());
}

}
