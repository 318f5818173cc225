#include "platform/fs/LeftoverTemporaryNames.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/ProcessStartTime.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace leftoverTemporaryNamesTests {

using namespace kestrovane;
using Kind = LeftoverTemporaryNames::Kind;

namespace {

bool present(const std::filesystem::path& path)
{
    return std::filesystem::exists(std::filesystem::symlink_status(path));
}

FileTime secondsAfterNow(std::int64_t seconds)
{
    auto now = FileSystem::real().coarseRealTime();
    return { now.seconds + seconds, now.nanoseconds };
}

LeftoverTemporaryNames endingIn(std::string_view ending, Kind kind)
{
    return { [ending](std::string_view name) { return name.starts_with(".ours-") && name.ends_with(ending); }, kind };
}

}

TEST(LeftoverTemporaryNames, OnlyOurOldNamesOfOurKindGoAndOnlyThoseThatStayAreAnswered)
{
    struct Case {
        const char* name;
        LeftoverTemporaryNames names;
        std::function<void(const std::filesystem::path&)> make;
        FileTime olderThan;
        bool removed;
        bool answered;
    };
    auto file = [](const std::filesystem::path& path) { test::writeFile(path, "partial"); };
    auto emptyFolder = [](const std::filesystem::path& path) { std::filesystem::create_directory(path); };
    auto fullFolder = [](const std::filesystem::path& path) {
        std::filesystem::create_directory(path);
        test::writeFile(path / "someone's", "keep");
    };
    auto link = [](const std::filesystem::path& path) { std::filesystem::create_symlink("elsewhere", path); };
    auto later = secondsAfterNow(1);
    auto earlier = secondsAfterNow(-60);
    std::vector<Case> cases {
        { "an old file of ours", endingIn(".tmp", Kind::file), file, later, true, false },
        { "an old empty folder of ours", endingIn(".tmp", Kind::folder), emptyFolder, later, true, false },
        { "a file changed after the given time", endingIn(".tmp", Kind::file), file, earlier, false, false },
        { "another name form", endingIn(".part", Kind::file), file, later, false, false },
        { "a folder where a file is made", endingIn(".tmp", Kind::file), emptyFolder, later, false, false },
        { "a file where a folder is made", endingIn(".tmp", Kind::folder), file, later, false, false },
        { "a link with our name", endingIn(".tmp", Kind::file), link, later, false, false },
        { "our folder holding something", endingIn(".tmp", Kind::folder), fullFolder, later, false, true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::TemporaryDirectory folder;
        auto path = folder / ".ours-1.tmp";
        testCase.make(path);
        auto descriptor = FileSystem::real().openAt(AT_FDCWD, folder.path().string(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

        auto kept = testCase.names.removeFrom(descriptor.get(), testCase.olderThan, FileSystem::real());

        EXPECT_EQ(present(path), !testCase.removed);
        EXPECT_EQ(kept, testCase.answered ? std::vector<std::string> { ".ours-1.tmp" } : std::vector<std::string> {});
    }
}

TEST(LeftoverTemporaryNames, AnotherUsersFileIsNotOurs)
{
    test::TemporaryDirectory folder;
    auto path = folder / ".ours-1.tmp";
    test::writeFile(path, "theirs");
    if (::lchown(path.c_str(), ::geteuid() + 1, static_cast<gid_t>(-1)) != 0)
        GTEST_SKIP() << "only the superuser can give a file to another user";
    auto descriptor = FileSystem::real().openAt(AT_FDCWD, folder.path().string(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    EXPECT_TRUE(endingIn(".tmp", Kind::file).removeFrom(descriptor.get(), secondsAfterNow(1), FileSystem::real()).empty());

    EXPECT_EQ(test::readFile(path), "theirs");
}

TEST(LeftoverTemporaryNames, FilesOfThisProcessAreNeverOlderThanIt)
{
    test::TemporaryDirectory folder;
    test::writeFile(folder / ".ours-1.tmp", "in use");
    auto status = FileSystem::real().statusAt(AT_FDCWD, (folder / ".ours-1.tmp").string());

    EXPECT_FALSE(endingIn(".tmp", Kind::file).isLeftover(".ours-1.tmp", status, processStartTime()));
    EXPECT_TRUE(endingIn(".tmp", Kind::file).isLeftover(".ours-1.tmp", status, secondsAfterNow(1)));
}

}
