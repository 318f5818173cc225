#include "platform/fs/DurableWrite.h"
#include "platform/fs/PosixError.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kestrovane;

TEST(DurableWrite, ReplacesContentAndLeavesNoTemporaryFiles)
{
    test::TemporaryDirectory folder;
    auto path = folder / "a" / "b" / "settings.json";
    writeFileDurably(path, "first");
    writeFileDurably(path, "second, longer");
    EXPECT_EQ(test::readFile(path), "second, longer");

    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
        ++entries;
    EXPECT_EQ(entries, 1);

    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST(DurableWrite, FailureLeavesTheOldFileIntact)
{
    test::TemporaryDirectory folder;
    auto path = folder.write("keep.json", "old");
    // A folder in the way of the rename makes the replacement fail after the temporary file exists.
    std::filesystem::create_directories(folder / "blocked.json" / "inside");
    EXPECT_THROW(writeFileDurably(folder / "blocked.json", "new"), PosixError);
    EXPECT_EQ(test::readFile(path), "old");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path()))
        ++entries;
    EXPECT_EQ(entries, 2);
}

TEST(DurableWrite, ReadsWithinALimit)
{
    test::TemporaryDirectory folder;
    auto path = folder.write("f", "12345");
    EXPECT_EQ(readFileIfPresent(path, 5), "12345");
    EXPECT_EQ(readFileIfPresent(folder / "missing", 5), std::nullopt);
    try {
        readFileIfPresent(path, 4);
        FAIL();
    } catch (const PosixError& error) {
        EXPECT_EQ(error.errorNumber(), EFBIG);
    }
    EXPECT_THROW(readFileIfPresent(folder.path(), 100), PosixError);
}
