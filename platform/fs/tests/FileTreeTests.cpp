#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "tests/support/FaultInjectingFileSystem.h"
#include "tests/support/ScopedUmask.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/FileModes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>

namespace fileTreeTests {

using namespace kestrovane;

namespace {

FileDescriptor openFolder(const std::filesystem::path& path)
{
    return FileSystem::real().openAt(AT_FDCWD, path.string(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

using test::modeOf;

// Whether two descriptors are open on the same folder.
bool sameFolder(int descriptor, const std::filesystem::path& path)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(descriptor, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev
        && opened.st_ino == named.st_ino;
}

}

TEST(FileTree, RemovingATreeRemovesLinksButNeverWhatTheyPointAt)
{
    test::TemporaryDirectory folder;
    auto outside = folder / "outside";
    folder.write("outside/keep.txt", "keep");
    folder.write("tree/a/b/file.txt", "gone");
    folder.write("tree/top.txt", "gone");
    std::filesystem::create_directory_symlink(outside, folder / "tree" / "a" / "outside-link");
    std::filesystem::create_symlink(outside / "keep.txt", folder / "tree" / "file-link");

    auto root = openFolder(folder.path());
    FileSystem::real().removeTreeNoFollow(root.get(), "tree");

    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(folder / "tree")));
    EXPECT_EQ(test::readFile(outside / "keep.txt"), "keep");
    EXPECT_NO_THROW(FileSystem::real().removeTreeNoFollow(root.get(), "tree"));
}

TEST(FileTree, RemovingATreeReportsWhatStayed)
{
    test::TemporaryDirectory folder;
    folder.write("tree/a/one.txt", "1");
    folder.write("tree/b/two.txt", "2");
    test::FaultInjectingFileSystem fileSystem;
    fileSystem.fail(FileCall::unlink, EBUSY, 1, "one.txt");
    auto root = openFolder(folder.path());
    try {
        fileSystem.removeTreeNoFollow(root.get(), "tree");
        FAIL() << "a tree that could not be removed whole must report it";
    } catch (const PosixError& error) {
        EXPECT_EQ(error.errorNumber(), EBUSY);
    }
    EXPECT_TRUE(std::filesystem::exists(folder / "tree" / "a" / "one.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder / "tree" / "b"));
}

TEST(FileTree, ListingAgainThroughTheSameDescriptorSeesEveryEntryAgain)
{
    test::TemporaryDirectory folder;
    folder.write("a", "");
    folder.write("b", "");
    std::filesystem::create_directory(folder / "c");
    auto root = openFolder(folder.path());
    for (int round = 0; round < 2; ++round) {
        auto entries = FileSystem::real().listDirectory(root.get());
        std::sort(entries.begin(), entries.end(), [](const auto& left, const auto& right) { return left.name < right.name; });
        ASSERT_EQ(entries.size(), 3u);
        EXPECT_EQ(entries[0].name, "a");
        EXPECT_EQ(entries[2].name, "c");
        EXPECT_EQ(entries[2].type, DT_DIR);
    }
}

// A folder whose entries take many reads of the kernel's listing, with and without a limit.
TEST(FileTree, ListingReadsEveryEntryOfALargeFolderAndStopsJustPastALimit)
{
    test::TemporaryDirectory folder;
    std::set<std::string> written;
    for (int index = 0; index < 1500; ++index) {
        auto name = "entry-" + std::string(80, 'x') + "-" + std::to_string(index);
        folder.write(name, "");
        written.insert(name);
    }
    struct Case {
        const char* name;
        std::size_t maximumCount;
        std::size_t listed;
    };
    const std::vector<Case> cases {
        { "no limit", SIZE_MAX - 1, 1500 },
        { "limit beyond the folder", 1500, 1500 },
        { "limit inside the first read", 10, 11 },
        { "limit past the first read", 1000, 1001 },
    };
    auto root = openFolder(folder.path());
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto entries = FileSystem::real().listDirectory(root.get(), testCase.maximumCount);
        ASSERT_EQ(entries.size(), testCase.listed);
        std::set<std::string> names;
        for (const auto& entry : entries) {
            EXPECT_EQ(entry.type, DT_REG);
            EXPECT_TRUE(written.contains(entry.name)) << entry.name;
            names.insert(entry.name);
        }
        EXPECT_EQ(names.size(), entries.size());
    }
}

TEST(FileTree, MovesNeverReplaceAnExistingTarget)
{
    struct Case {
        const char* name;
        int renameError; // 0: the exclusive rename itself; else the fallback it triggers
    };
    for (const auto& testCase : std::vector<Case> { { "exclusive rename", 0 }, { "link and unlink", EINVAL }, { "copy across file systems", EXDEV } }) {
        SCOPED_TRACE(testCase.name);
        test::TemporaryDirectory folder;
        folder.write("source", "new");
        folder.write("target", "old");
        test::FaultInjectingFileSystem fileSystem;
        if (testCase.renameError)
            fileSystem.fail(FileCall::renameNoReplace, testCase.renameError, -1);
        auto root = openFolder(folder.path());
        try {
            fileSystem.moveNoReplace(root.get(), "source", root.get(), "target");
            FAIL() << "an existing target must never be replaced";
        } catch (const PosixError& error) {
            EXPECT_EQ(error.errorNumber(), EEXIST);
        }
        EXPECT_EQ(test::readFile(folder / "target"), "old");
        EXPECT_EQ(test::readFile(folder / "source"), "new");

        fileSystem.moveNoReplace(root.get(), "source", root.get(), "free");
        EXPECT_EQ(test::readFile(folder / "free"), "new");
        EXPECT_FALSE(std::filesystem::exists(folder / "source"));
    }
}

TEST(FileTree, ACopyAcrossFileSystemsKeepsTheSourceWhenItFails)
{
    test::TemporaryDirectory folder;
    folder.write("source", std::string(3 << 20, 'x'));
    test::FaultInjectingFileSystem fileSystem;
    fileSystem.fail(FileCall::renameNoReplace, EXDEV, -1);
    fileSystem.fail(FileCall::write, ENOSPC, 1);
    auto root = openFolder(folder.path());
    EXPECT_THROW(fileSystem.moveNoReplace(root.get(), "source", root.get(), "target"), PosixError);
    EXPECT_EQ(test::readFile(folder / "source").size(), std::size_t(3 << 20));
    EXPECT_FALSE(std::filesystem::exists(folder / "target"));
}

TEST(FileTree, FolderMovesNeverReplaceAnExistingTargetOnAnyFileSystem)
{
    struct Case {
        const char* name;
        int renameError; // 0: the exclusive rename itself; else the placeholder fallback it triggers
    };
    const std::vector<Case> cases { { "exclusive rename", 0 }, { "placeholder after EINVAL", EINVAL },
        { "placeholder after EOPNOTSUPP", EOPNOTSUPP }, { "placeholder after ENOSYS", ENOSYS } };
    for (const auto& base : { test::privateFixtureBase(), std::filesystem::path("/dev/shm") }) {
        for (const auto& testCase : cases) {
            SCOPED_TRACE(base.string() + ": " + testCase.name);
            test::TemporaryDirectory folder(base);
            folder.write("package/project.json", "new");
            std::filesystem::create_directory(folder / "empty");
            folder.write("taken/project.json", "old");
            test::FaultInjectingFileSystem fileSystem;
            if (testCase.renameError)
                fileSystem.fail(FileCall::renameNoReplace, testCase.renameError, -1);
            auto root = openFolder(folder.path());
            auto moved = fileSystem.statusAt(root.get(), "package");

            for (const char* target : { "empty", "taken" }) {
                try {
                    fileSystem.moveNoReplace(root.get(), "package", root.get(), target);
                    FAIL() << "the folder " << target << " must never be replaced";
                } catch (const PosixError& error) {
                    EXPECT_EQ(error.errorNumber(), EEXIST);
                }
            }
            EXPECT_TRUE(std::filesystem::is_empty(folder / "empty"));
            EXPECT_EQ(test::readFile(folder / "taken" / "project.json"), "old");

            fileSystem.moveNoReplace(root.get(), "package", root.get(), "installed");
            EXPECT_FALSE(std::filesystem::exists(folder / "package"));
            EXPECT_TRUE(fileSystem.statusAt(root.get(), "installed").sameIdentity(moved));
            EXPECT_EQ(test::readFile(folder / "installed" / "project.json"), "new");
        }
    }
}

TEST(FileTree, AFailedFolderMoveRemovesOnlyItsOwnPlaceholder)
{
    test::TemporaryDirectory folder;
    folder.write("package/project.json", "new");
    test::FaultInjectingFileSystem fileSystem;
    fileSystem.fail(FileCall::renameNoReplace, EINVAL, -1);
    fileSystem.fail(FileCall::rename, EIO, 1);
    auto root = openFolder(folder.path());
    try {
        fileSystem.moveNoReplace(root.get(), "package", root.get(), "installed");
        FAIL() << "the rename's failure must be reported";
    } catch (const PosixError& error) {
        EXPECT_EQ(error.errorNumber(), EIO);
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "installed"));
    EXPECT_EQ(test::readFile(folder / "package" / "project.json"), "new");
}

TEST(FileTree, MissingFoldersAreCreatedWithExactlyTheModeAndExistingOnesAreLeftAlone)
{
    struct Case {
        const char* name;
        std::string relative; // below the test folder, in which "kept" exists with mode 0755
        std::vector<std::string> created;
    };
    const std::vector<Case> cases {
        { "one level", "kept/new", { "kept/new" } },
        { "several levels", "kept/a/b/c", { "kept/a", "kept/a/b", "kept/a/b/c" } },
        { "a trailing slash", "kept/a/b/", { "kept/a", "kept/a/b" } },
        { "dot segments", "kept/x/../y/./z", { "kept/y", "kept/y/z" } },
        { "nothing missing", "kept", {} },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::TemporaryDirectory folder;
        std::filesystem::create_directory(folder / "kept");
        ::chmod((folder / "kept").c_str(), 0755);
        FileDescriptor opened;
        {
            test::ScopedUmask umask(0277);
            opened = FileSystem::real().openOrCreateDirectories(folder / testCase.relative, 0700);
        }
        EXPECT_TRUE(sameFolder(opened.get(), (folder / testCase.relative).lexically_normal()));
        EXPECT_EQ(modeOf(folder / "kept"), 0755u);
        for (const auto& created : testCase.created)
            EXPECT_EQ(modeOf(folder / created), 0700u) << created;
        EXPECT_FALSE(std::filesystem::exists(folder / "kept" / "x"));
    }
}

TEST(FileTree, CreatingFoldersBelowAFileOrADanglingLinkFails)
{
    test::TemporaryDirectory folder;
    folder.write("file", "x");
    std::filesystem::create_symlink(folder / "nowhere", folder / "dangling");
    for (const char* relative : { "file/a", "dangling/a" }) {
        SCOPED_TRACE(relative);
        EXPECT_THROW(FileSystem::real().openOrCreateDirectories(folder / relative, 0700), PosixError);
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "nowhere"));
}

}
