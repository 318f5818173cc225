#include "platform/fs/ScratchDirectory.h"

#include "platform/fs/FileSystem.h"
#include "platform/paths/Paths.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScopedUmask.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace scratchDirectoryTests {

using namespace kestrovane;
using kestrovane::test::TemporaryDirectory;

namespace {

// A user and group that no account of the test machine has.
constexpr uid_t anotherUser = 4242;

mode_t modeOf(const std::filesystem::path& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0);
    return status.st_mode & 07777;
}

void makeFolder(const std::filesystem::path& folder, mode_t mode)
{
    std::filesystem::create_directory(folder);
    ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
}

void giveToAnotherUser(const std::filesystem::path& path)
{
    ASSERT_EQ(::lchown(path.c_str(), anotherUser, anotherUser), 0) << std::strerror(errno);
}

// How opening the folder ended: "opened" or the refusal's errno name and message.
std::string outcomeOf(const std::filesystem::path& folder)
{
    try {
        auto opened = ScratchDirectory::open(FileSystem::real(), folder);
        return opened.descriptor ? "opened" : "no descriptor";
    } catch (const ScratchDirectoryError& error) {
        EXPECT_NE(error.message().find(error.folder().string()), std::string::npos) << "the message names the folder it refuses";
        return std::string(::strerrorname_np(error.errorNumber())) + " " + error.message();
    }
}

struct Case {
    const char* name;
    std::function<void(const std::filesystem::path& parent, const std::filesystem::path& folder)> arrange;
    // "opened", or the errno name and the exact message with FOLDER and PARENT for the paths.
    std::string expected;
};

std::string expanded(std::string text, const std::filesystem::path& parent, const std::filesystem::path& folder)
{
    for (const auto& [placeholder, path] : { std::pair { std::string("FOLDER"), folder }, std::pair { std::string("PARENT"), parent } })
        if (auto at = text.find(placeholder); at != std::string::npos)
            text.replace(at, placeholder.size(), path.string());
    return text;
}

void runCases(const std::vector<Case>& cases)
{
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TemporaryDirectory root;
        const auto parent = root / "tmp";
        makeFolder(parent, 0755);
        const auto folder = parent / "kestrovane-1000";
        testCase.arrange(parent, folder);
        EXPECT_EQ(outcomeOf(folder), expanded(testCase.expected, parent, folder));
    }
}

}

TEST(ScratchDirectory, AMissingFolderIsMadePrivateAndOurOwnIsOpenedAgain)
{
    test::ScopedUmask umask(0);
    TemporaryDirectory root;
    const auto folder = root / "kestrovane-1000";

    const auto made = ScratchDirectory::open(FileSystem::real(), folder);
    EXPECT_EQ(made.path, folder);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_TRUE(FileSystem::real().status(made.descriptor.get()).sameIdentity(FileSystem::real().statusAt(AT_FDCWD, folder.string())));

    // Our own folder that others could read is closed to them again.
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    EXPECT_EQ(outcomeOf(folder), "opened");
    EXPECT_EQ(modeOf(folder), 0700u);
}

TEST(ScratchDirectory, AFolderThatIsNotSafeIsRefusedByName)
{
    runCases({
        { "a link to a folder of ours",
            [](const auto& parent, const auto& folder) {
                makeFolder(parent / "elsewhere", 0700);
                std::filesystem::create_directory_symlink(parent / "elsewhere", folder);
            },
            "ELOOP The scratch folder \"FOLDER\" is a link or a file, not a folder." },
        { "a file", [](const auto&, const auto& folder) { std::ofstream(folder) << "x"; },
            "ELOOP The scratch folder \"FOLDER\" is a link or a file, not a folder." },
        { "our folder, writable by everybody", [](const auto&, const auto& folder) { makeFolder(folder, 0777); },
            "EPERM The scratch folder \"FOLDER\" can be changed by other users." },
        { "a folder above that everybody may change", [](const auto& parent, const auto&) { ASSERT_EQ(::chmod(parent.c_str(), 0777), 0); },
            "EPERM The folder \"PARENT\" that holds the scratch folder can be changed by other users." },
    });
}

TEST(ScratchDirectory, AFolderAnotherUserMadeFirstIsRefusedAndSoIsOneInTheirFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs the super-user";
    runCases({
        { "made first by another user", [](const auto&, const auto& folder) {
             makeFolder(folder, 0700);
             giveToAnotherUser(folder);
         },
            "EPERM The scratch folder \"FOLDER\" belongs to another user." },
        { "a folder above that another user owns", [](const auto& parent, const auto&) { giveToAnotherUser(parent); },
            "EPERM The folder \"PARENT\" that holds the scratch folder can be changed by other users." },
        { "in root's sticky folder, as /tmp is", [](const auto& parent, const auto&) { ASSERT_EQ(::chmod(parent.c_str(), 01777), 0); },
            "opened" },
    });
}

// The application's own call: the runtime folder when there is one, else a folder in this user's cache,
// made with its missing parents. A folder another user made first in the shared temporary folder, under
// the per-user name it once had, is in nobody's way; one another user made in the cache's place is
// refused by name.
TEST(ScratchDirectory, TheApplicationsFolderIsInTheRuntimeFolderElseInThisUsersCache)
{
    TemporaryDirectory root;
    const auto runtime = root / "run";
    const auto temporary = root / "tmp";
    const auto cache = root / "home" / ".cache";
    makeFolder(runtime, 0700);
    makeFolder(root / "home", 0700);
    // Shared as /tmp is where the rule allows it: root's sticky folder.
    makeFolder(temporary, ::geteuid() == 0 ? 01777 : 0700);
    const auto oldName = temporary / ("kestrovane-" + std::to_string(::geteuid()));
    makeFolder(oldName, 0777);
    if (::geteuid() == 0)
        giveToAnotherUser(oldName);
    Paths::ScopedOverrides overrides({ .temporaryDirectory = temporary, .cacheHome = cache });
    test::ScopedEnvironment environment;

    environment.set("XDG_RUNTIME_DIR", runtime.string());
    EXPECT_EQ(ScratchDirectory::open(FileSystem::real()).path, runtime / "kestrovane");
    EXPECT_EQ(modeOf(runtime / "kestrovane"), 0700u);

    environment.unset("XDG_RUNTIME_DIR");
    const auto own = cache / "Kestrovane" / "scratch";
    EXPECT_EQ(ScratchDirectory::open(FileSystem::real()).path, own);
    struct stat made {};
    ASSERT_EQ(::lstat(own.c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 07777, 0700u);
    EXPECT_EQ(made.st_uid, ::geteuid());
    EXPECT_EQ(modeOf(cache), 0700u) << "a missing cache folder is made private";
    EXPECT_EQ(modeOf(cache / "Kestrovane"), 0700u);
    EXPECT_TRUE(std::filesystem::is_empty(oldName)) << "nothing goes into the shared temporary folder";

    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs the super-user";
    giveToAnotherUser(own);
    try {
        ScratchDirectory::open(FileSystem::real());
        ADD_FAILURE() << "another user's folder was used";
    } catch (const PosixError& error) {
        EXPECT_EQ(error.errorNumber(), EPERM);
        EXPECT_EQ(error.message(), "The scratch folder \"" + own.string() + "\" belongs to another user.");
        EXPECT_EQ(error.details().at("folder"), own.string());
    }
}

}
