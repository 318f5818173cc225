#include "platform/fs/TemporaryClipboardFolder.h"

#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "tests/support/TemporaryDirectory.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace temporaryClipboardFolderTests {

using namespace kestrovane;
using kestrovane::test::TemporaryDirectory;

namespace {

FileTime at(std::int64_t seconds)
{
    return { seconds, 0 };
}

void writeFileModifiedAt(const std::filesystem::path& file, std::int64_t seconds)
{
    std::ofstream(file) << "x";
    const timespec times[2] = { { seconds, 0 }, { seconds, 0 } };
    ::utimensat(AT_FDCWD, file.c_str(), times, 0);
}

std::vector<std::string> names(const std::filesystem::path& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

}

TEST(TemporaryClipboardFolder, BothLevelsAreMadePrivateAndOpenedAgain)
{
    TemporaryDirectory root;
    auto opened = TemporaryClipboardFolder::open(FileSystem::real(), root.path());

    EXPECT_EQ(opened.path, root / "KestrovaneClipboard" / TemporaryClipboardFolder::processNamespace());
    for (const auto& folder : { root / "KestrovaneClipboard", opened.path }) {
        struct stat status {};
        ASSERT_EQ(::stat(folder.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0700u);
    }
    EXPECT_NO_THROW(TemporaryClipboardFolder::open(FileSystem::real(), root.path()));
}

TEST(TemporaryClipboardFolder, AFolderThatIsNotPrivateIsRefused)
{
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> arrange;
    };
    const std::vector<Case> cases {
        { "a link", [](const std::filesystem::path& shared) {
             std::filesystem::create_directory(shared.parent_path() / "elsewhere");
             std::filesystem::create_directory_symlink(shared.parent_path() / "elsewhere", shared);
         } },
        { "a file", [](const std::filesystem::path& shared) { std::ofstream(shared) << "x"; } },
        { "readable by others", [](const std::filesystem::path& shared) {
             std::filesystem::create_directory(shared);
             ::chmod(shared.c_str(), 0755);
         } },
        { "a process folder readable by its group", [](const std::filesystem::path& shared) {
             std::filesystem::create_directory(shared);
             ::chmod(shared.c_str(), 0700);
             const auto own = shared / TemporaryClipboardFolder::processNamespace();
             std::filesystem::create_directory(own);
             ::chmod(own.c_str(), 0750);
         } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TemporaryDirectory root;
        testCase.arrange(root / "KestrovaneClipboard");
        EXPECT_THROW(TemporaryClipboardFolder::open(FileSystem::real(), root.path()), PosixError);
    }
}

TEST(TemporaryClipboardFolder, PruningRemovesOldFilesThenTheOldestOverTheCount)
{
    TemporaryDirectory root;
    auto opened = TemporaryClipboardFolder::open(FileSystem::real(), root.path());
    const std::int64_t now = 1'000'000;
    writeFileModifiedAt(opened.path / "old", now - 100);
    writeFileModifiedAt(opened.path / ".hidden", now - 100);
    for (int index = 0; index < 5; ++index)
        writeFileModifiedAt(opened.path / ("new " + std::to_string(index)), now - 50 + index);

    TemporaryClipboardFolder::prune(FileSystem::real(), opened.descriptor.get(), at(now), 60, 3);

    EXPECT_EQ(names(opened.path), (std::vector<std::string> { ".hidden", "new 2", "new 3", "new 4" }));
}

// Each case: the items with their age in seconds before now (none: a date that cannot be read), the
// limits, and the visible names left.
struct PruneCase {
    const char* what;
    std::vector<std::pair<std::string, std::optional<std::int64_t>>> items;
    double maxAge;
    std::int64_t maxFileCount;
    std::vector<std::string> left;
};

class PruneTable : public ::testing::TestWithParam<PruneCase> { };

// The real file system, except that the status of names starting with "unreadable" fails.
class UnreadableDates final : public FileSystem {
protected:
    int injectedError(FileCall call, std::string_view name) override
    {
        return call == FileCall::status && name.find("unreadable") != std::string_view::npos ? EIO : 0;
    }
};

TEST_P(PruneTable, LeavesWhatTheLimitsAllow)
{
    const auto& testCase = GetParam();
    TemporaryDirectory root;
    auto opened = TemporaryClipboardFolder::open(FileSystem::real(), root.path());
    const std::int64_t now = 1'000'000;
    for (const auto& [name, age] : testCase.items)
        writeFileModifiedAt(opened.path / name, now - age.value_or(0));

    UnreadableDates fileSystem;
    TemporaryClipboardFolder::prune(fileSystem, opened.descriptor.get(), at(now), testCase.maxAge, testCase.maxFileCount);

    std::vector<std::string> left;
    for (const auto& name : names(opened.path))
        if (name.front() != '.')
            left.push_back(name);
    EXPECT_EQ(left, testCase.left) << testCase.what;
}

std::vector<std::pair<std::string, std::optional<std::int64_t>>> equallyOld(int count)
{
    std::vector<std::pair<std::string, std::optional<std::int64_t>>> items;
    for (int index = 0; index < count; ++index)
        items.emplace_back("same " + std::to_string(index), 10);
    return items;
}

INSTANTIATE_TEST_SUITE_P(TemporaryClipboardFolder, PruneTable,
    ::testing::Values(PruneCase { "the age cut", { { "a", 61 }, { "b", 59 } }, 60, 32, { "b" } },
        PruneCase { "an item exactly at the cutoff is kept", { { "at", 60 }, { "past", 61 } }, 60, 32, { "at" } },
        PruneCase { "an unreadable date is the distant past", { { "unreadable", 1 }, { "fresh", 1 } }, 60, 32, { "fresh" } },
        PruneCase { "hidden items are neither counted nor removed", { { ".x", 500 }, { ".y", 1 }, { "a", 3 }, { "b", 2 } }, 60, 2, { "a", "b" } },
        PruneCase { "the oldest beyond the count go", { { "c", 5 }, { "a", 9 }, { "d", 1 }, { "b", 7 } }, 60, 2, { "c", "d" } },
        PruneCase { "a negative count keeps any number", { { "a", 9 }, { "b", 7 }, { "c", 5 }, { "old", 100 } }, 60, -1, { "a", "b", "c" } },
        PruneCase { "a count of zero empties the folder", { { "a", 9 }, { "b", 7 } }, 60, 0, {} }));

TEST(TemporaryClipboardFolder, EqualDatesLeaveInListingOrder)
{
    TemporaryDirectory root;
    auto opened = TemporaryClipboardFolder::open(FileSystem::real(), root.path());
    const std::int64_t now = 1'000'000;
    for (const auto& [name, age] : equallyOld(6))
        writeFileModifiedAt(opened.path / name, now - *age);
    std::vector<std::string> listed;
    for (const auto& entry : FileSystem::real().listDirectory(opened.descriptor.get()))
        listed.push_back(entry.name);

    TemporaryClipboardFolder::prune(FileSystem::real(), opened.descriptor.get(), at(now), 60, 4);

    std::vector<std::string> expected(listed.begin() + 2, listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(opened.path), expected);
}

TEST(TemporaryClipboardFolder, AnEmptySubfolderCountsAndGoesLikeAFile)
{
    TemporaryDirectory root;
    auto opened = TemporaryClipboardFolder::open(FileSystem::real(), root.path());
    const std::int64_t now = 1'000'000;
    std::filesystem::create_directory(opened.path / "empty");
    const timespec old[2] = { { now - 100, 0 }, { now - 100, 0 } };
    ::utimensat(AT_FDCWD, (opened.path / "empty").c_str(), old, 0);
    std::filesystem::create_directory(opened.path / "full");
    writeFileModifiedAt(opened.path / "full" / "inside", now - 100);
    ::utimensat(AT_FDCWD, (opened.path / "full").c_str(), old, 0);
    writeFileModifiedAt(opened.path / "new", now - 1);

    TemporaryClipboardFolder::prune(FileSystem::real(), opened.descriptor.get(), at(now), 60, 32);

    // The folder that is not empty cannot be removed and stays.
    EXPECT_EQ(names(opened.path), (std::vector<std::string> { "full", "new" }));
}

}
