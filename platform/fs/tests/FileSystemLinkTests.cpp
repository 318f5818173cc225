#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <optional>
#include <vector>
#include <sys/stat.h>

namespace fileSystemLinkTests {

using namespace kestrovane;

namespace {

FileDescriptor openAt(const std::filesystem::path& path, int flags)
{
    return FileSystem::real().openAt(AT_FDCWD, path.string(), flags | O_CLOEXEC);
}

ino_t inodeAt(const std::filesystem::path& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_ino;
}

// The errno of a failed link, nothing when it succeeded.
std::optional<int> linkError(int fd, int directory, const std::string& name)
{
    try {
        FileSystem::real().linkDescriptor(fd, directory, name);
        return std::nullopt;
    } catch (const PosixError& error) {
        return error.errorNumber();
    }
}

}

TEST(FileSystemLink, TheNewNameIsTheHeldFileEvenAfterItsOldNameWasGivenToAnother)
{
    test::TemporaryDirectory folder;
    auto original = folder.write("clip.mov", "recorded");
    auto held = openAt(original, O_RDONLY);
    const auto heldInode = inodeAt(original);
    // The file moves and another takes its name; the link must still name what the descriptor holds.
    std::filesystem::rename(original, folder / "moved.mov");
    folder.write("clip.mov", "someone else's");
    auto root = openAt(folder.path(), O_RDONLY | O_DIRECTORY);

    FileSystem::real().linkDescriptor(held.get(), root.get(), "linked.mov");

    EXPECT_EQ(inodeAt(folder / "linked.mov"), heldInode);
    EXPECT_EQ(test::readFile(folder / "linked.mov"), "recorded");
    EXPECT_EQ(test::readFile(original), "someone else's");
}

TEST(FileSystemLink, OpeningWithoutLinksRefusesALinkInAnyComponent)
{
    test::TemporaryDirectory folder;
    const auto base = std::filesystem::canonical(folder.path());
    std::filesystem::create_directories(base / "real" / "inner");
    std::filesystem::create_directory_symlink(base / "real", base / "linked");
    std::filesystem::create_directory_symlink(base / "real" / "inner", base / "real" / "inner-link");
    struct Case {
        const char* name;
        std::filesystem::path path;
        int error; // 0: opens the folder itself
    };
    for (const auto& testCase : std::vector<Case> {
             { "no link on the way", base / "real" / "inner", 0 },
             { "a link to a folder above", base / "linked" / "inner", ELOOP },
             { "the last name a link", base / "real" / "inner-link", ELOOP },
             { "a missing name", base / "real" / "missing", ENOENT },
         }) {
        SCOPED_TRACE(testCase.name);
        try {
            auto opened = FileSystem::real().openWithoutLinks(testCase.path, O_PATH | O_DIRECTORY | O_CLOEXEC);
            EXPECT_EQ(testCase.error, 0);
            struct stat status {};
            ASSERT_EQ(::fstat(opened.get(), &status), 0);
            EXPECT_EQ(status.st_ino, inodeAt(base / "real" / "inner"));
        } catch (const PosixError& error) {
            EXPECT_EQ(error.errorNumber(), testCase.error);
        }
    }
}

TEST(FileSystemLink, LinksThatCannotBeMadeFailWithTheirReason)
{
    test::TemporaryDirectory folder;
    test::TemporaryDirectory memory("/dev/shm");
    auto root = openAt(folder.path(), O_RDONLY | O_DIRECTORY);
    auto elsewhere = openAt(memory.path(), O_RDONLY | O_DIRECTORY);
    auto kept = openAt(folder.write("kept.mov", "kept"), O_RDONLY);
    auto removed = openAt(folder.write("removed.mov", "removed"), O_RDONLY);
    std::filesystem::remove(folder / "removed.mov");
    folder.write("taken.mov", "taken");

    struct Case {
        const char* name;
        int fd;
        int directory;
        std::string target;
        int error;
    };
    for (const auto& testCase : std::vector<Case> {
             { "the name is taken", kept.get(), root.get(), "taken.mov", EEXIST },
             { "the file has no name left", removed.get(), root.get(), "back.mov", ENOENT },
             { "another file system", kept.get(), elsewhere.get(), "kept.mov", EXDEV },
         }) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(linkError(testCase.fd, testCase.directory, testCase.target), testCase.error);
    }
    EXPECT_EQ(test::readFile(folder / "taken.mov"), "taken");
    EXPECT_FALSE(std::filesystem::exists(folder / "back.mov"));
    EXPECT_TRUE(std::filesystem::is_empty(memory.path()));
}

TEST(FileSystemLink, ASymbolicLinkStoresItsDestinationAsGivenAndNeverTakesAName)
{
    test::TemporaryDirectory folder;
    auto root = openAt(folder.path(), O_RDONLY | O_DIRECTORY);
    folder.write("taken.md", "taken");
    std::filesystem::create_symlink("elsewhere", folder / "dangling");

    FileSystem::real().symbolicLinkAt("../skills/SKILL.md", root.get(), "SKILL.md");
    EXPECT_EQ(std::filesystem::read_symlink(folder / "SKILL.md"), "../skills/SKILL.md");

    for (const auto* name : { "taken.md", "dangling" }) {
        SCOPED_TRACE(name);
        std::optional<int> error;
        try {
            FileSystem::real().symbolicLinkAt("SKILL.md", root.get(), name);
        } catch (const PosixError& failure) {
            error = failure.errorNumber();
        }
        EXPECT_EQ(error, EEXIST);
    }
    EXPECT_EQ(test::readFile(folder / "taken.md"), "taken");
    EXPECT_EQ(std::filesystem::read_symlink(folder / "dangling"), "elsewhere");
}

}
