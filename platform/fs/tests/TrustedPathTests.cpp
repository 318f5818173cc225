#include "platform/fs/TrustedPath.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trustedPathTests {

using namespace kestrovane;

namespace {

bool isOwnedByRootOrMe(const struct stat& entry)
{
    return TrustedPath::isOwnedByRootOrUser(entry, ::geteuid());
}

bool opensTrusted(const std::filesystem::path& file)
{
    struct stat status {};
    return static_cast<bool>(TrustedPath::openFile(file, status, isOwnedByRootOrMe));
}

// The folder's device and inode, or nothing for a descriptor that is not open.
std::optional<std::pair<dev_t, ino_t>> identity(int fd)
{
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0)
        return std::nullopt;
    return std::pair(status.st_dev, status.st_ino);
}

std::optional<std::pair<dev_t, ino_t>> identity(const std::filesystem::path& folder)
{
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0)
        return std::nullopt;
    return std::pair(status.st_dev, status.st_ino);
}

}

// Below an open folder: the folder reached is the one the names lead to, a descriptor of its own even
// for no names at all, and a link, "..", or a folder open to all on the way reaches nothing.
TEST(TrustedPath, AWalkFromAnOpenFolderReachesTheFolderItsNamesLeadToOrNothing)
{
    test::TemporaryDirectory folder;
    ASSERT_EQ(::chmod(folder.path().c_str(), 0700), 0);
    std::filesystem::create_directories(folder / "share/kestrovane");
    std::filesystem::create_directories(folder / "open/inner");
    ASSERT_EQ(::chmod((folder / "open").c_str(), 0777), 0);
    std::filesystem::create_directory_symlink(folder / "share", folder / "linked");
    const FileDescriptor start(::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(start);
    struct Case {
        const char* name;
        const char* path;
        std::optional<std::filesystem::path> reaches;
    };
    const Case cases[] = {
        { "two names", "share/kestrovane", folder / "share/kestrovane" },
        { "one name", "share", folder / "share" },
        { "no name: the start itself", "", folder.path() },
        { "a link on the way", "linked/kestrovane", std::nullopt },
        { "a link at the end", "linked", std::nullopt },
        { "a way back up", "share/../share", std::nullopt },
        { "a folder open to all on the way", "open/inner", std::nullopt },
        { "a missing name", "share/missing", std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto reached = TrustedPath::openFolder(testCase.path, isOwnedByRootOrMe, start.get());
        EXPECT_EQ(identity(reached.get()), testCase.reaches ? identity(*testCase.reaches) : std::nullopt);
        if (reached) {
            EXPECT_NE(reached.get(), start.get());
        }
    }
    EXPECT_EQ(identity(start.get()), identity(folder.path()));
}

// /tmp on the way to a private folder is safe; a folder open to all is not, and a sticky folder is
// never trusted to hold the file itself.
TEST(TrustedPath, AStickyFolderOfRootIsSafeOnTheWayButNeverHoldsTheFile)
{
    if (!test::temporaryFolderIsStickyOfRoot())
        GTEST_SKIP() << "/tmp is not a sticky folder of root here";
    test::TemporaryDirectory folder { "/tmp" };
    struct Case {
        const char* name;
        const char* folder;
        mode_t mode;
        bool opens;
    };
    const Case cases[] = {
        { "a private folder below /tmp", "private", 0700, true },
        { "a folder open to all", "open", 0777, false },
        { "a folder open to all with the sticky bit", "sticky", 01777, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto file = folder.write(std::filesystem::path(testCase.folder) / "program", "#!/bin/sh\n");
        ::chmod(file.c_str(), 0755);
        ASSERT_EQ(::chmod(file.parent_path().c_str(), testCase.mode), 0);
        EXPECT_EQ(opensTrusted(file), testCase.opens);
        // The folder a person is told to fix is the one that holds the file.
        EXPECT_EQ(TrustedPath::firstUntrustedFolder(file.parent_path(), isOwnedByRootOrMe),
            testCase.opens ? std::nullopt : std::optional(file.parent_path()));
    }
    if (::geteuid() == 0) {
        // A sticky folder of anyone but root on the way is not root's promise.
        const auto file = folder.write("theirs/inner/program", "#!/bin/sh\n");
        ::chmod((folder / "theirs").c_str(), 01777);
        ASSERT_EQ(::chown((folder / "theirs").c_str(), 12345, 12345), 0);
        EXPECT_FALSE(opensTrusted(file));
        EXPECT_EQ(TrustedPath::firstUntrustedFolder(file.parent_path(), isOwnedByRootOrMe), folder / "theirs");
    }
}

}
