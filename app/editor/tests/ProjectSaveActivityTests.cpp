#include "app/editor/ProjectSaveActivity.h"
#include "app/state/windows/EditorFileIdentity.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace kestrovane;

TEST(ProjectSaveActivity, WaitersResumeOnlyWhenTheLastSaveEnds)
{
    ProjectSaveActivity activity;
    int resumed = 0;
    activity.waitUntilIdle([&] { ++resumed; });
    EXPECT_EQ(resumed, 1) << "nothing in flight resumes at once";

    activity.begin();
    activity.begin();
    activity.waitUntilIdle([&] { ++resumed; });
    activity.waitUntilIdle([&] { ++resumed; });
    activity.end();
    EXPECT_EQ(resumed, 1);
    EXPECT_EQ(activity.inFlightCount(), 1);
    activity.end();
    EXPECT_EQ(resumed, 3);

    // An extra end stays at zero and resumes nobody twice.
    activity.end();
    EXPECT_EQ(activity.inFlightCount(), 0);
    EXPECT_EQ(resumed, 3);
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
