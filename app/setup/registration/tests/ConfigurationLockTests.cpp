#include "app/setup/registration/ConfigurationLock.h"
#include "app/setup/registration/tests/AgentProgramFixture.h"
#include "app/setup/registration/tests/TransactionFolderFixture.h"
#include "platform/fs/FileStatus.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FaultInjectingFileSystem.h"
#include "tests/support/FileLockHoldingChild.h"
#include "tests/support/FileModes.h"
#include "tests/support/OpenDescriptors.h"

#include <cmath>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace kestrovane::configurationLockTests {
namespace {

namespace fs = std::filesystem;
using namespace AutomationMCPRegistration;

constexpr double interval = 0.005;

// A home folder (0755) with the lock file of Claude Code's configuration, taken through a file system
// that can fail chosen calls and counts them.
struct LockHome {
    test::AgentHome agent;
    const fs::path& home = agent.home;
    fs::path lockFile = configurationLockURL(Agent::claudeCode, home);
    test::FaultInjectingFileSystem fileSystem;

    LockHome() { prepareLockFolder(home); }

    ConfigurationLock acquire(double timeout = 0, double retryInterval = interval)
    {
        return ConfigurationLock::acquire(lockFile, timeout, retryInterval, ConfigurationFileAccess { .fileSystem = fileSystem });
    }
};

// "acquired", "registrationLockFailed", or what else was thrown.
std::string outcomeOf(const std::function<void()>& action)
{
    try {
        action();
        return "acquired";
    } catch (const Failure& failure) {
        return std::string(rawValue(failure.kind()));
    } catch (const std::exception& error) {
        return std::string("threw ") + error.what();
    }
}

// What lies at a path, not following a link: type, mode, size, links, owner and content.
std::string entryAt(const fs::path& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        return "missing";
    std::string text = std::to_string(status.st_ino) + " " + std::to_string(status.st_mode) + " " + std::to_string(status.st_size) + " "
        + std::to_string(status.st_nlink) + " " + std::to_string(status.st_uid);
    if (S_ISREG(status.st_mode))
        text += " " + test::readFile(path);
    if (S_ISLNK(status.st_mode))
        text += " -> " + fs::read_symlink(path).string();
    return text;
}

TEST(ConfigurationLock, TheLockFileIsNamedAfterTheAgentAndItsConfigurationFile)
{
    // The SHA-256 of "claudeCode", a NUL and "/home/ann/.claude.json"; of "codex", a NUL and
    // "/home/ann/.codex/config.toml"; and of the same for /home/bob.
    EXPECT_EQ(configurationLockURL(Agent::claudeCode, "/home/ann"),
        "/home/ann/.local/state/Kestrovane/.kestrovane-mcp-registration-lock-v1-541fcd6e66b7ac2fa00cd24f5ffcd9a3defc9f8a49d0252a3c5f66e6b96ad544.lock");
    EXPECT_EQ(configurationLockURL(Agent::codex, "/home/ann"),
        "/home/ann/.local/state/Kestrovane/.kestrovane-mcp-registration-lock-v1-0e2e9ed0503c80429c911ac6ce287df21445017bbf1033653ebd1d81e19a1dfa.lock");
    EXPECT_EQ(configurationLockURL(Agent::codex, "/home/bob"),
        "/home/bob/.local/state/Kestrovane/.kestrovane-mcp-registration-lock-v1-85988355e0747e3f6fee9e8056d17717164da799447aa91e85cd90b15d408dfd.lock");
    // One home gives one name however it is spelt, and nothing is looked up: the home need not exist.
    EXPECT_EQ(configurationLockURL(Agent::codex, "/home/./carl/../ann//"), configurationLockURL(Agent::codex, "/home/ann"));
    EXPECT_FALSE(fs::exists("/home/ann/.codex"));
}

TEST(ConfigurationLock, AFirstAcquisitionCreatesAPrivateEmptyLockFile)
{
    for (const mode_t umask : { 022, 002, 0277, 0 }) {
        SCOPED_TRACE("umask " + std::to_string(umask));
        LockHome home;
        test::ScopedUmask mask(umask);
        auto lock = home.acquire();
        EXPECT_GE(lock.descriptor(), 0);
        struct stat status {};
        ASSERT_EQ(::lstat(home.lockFile.c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_mode & 07777, 0600u);
        EXPECT_EQ(status.st_size, 0);
        EXPECT_EQ(status.st_nlink, 1u);
        EXPECT_EQ(status.st_uid, ::getuid());
        const FileDescriptor file(::open(home.lockFile.c_str(), O_RDONLY | O_CLOEXEC));
        EXPECT_FALSE(FileSystem::real().hasExtendedAcl(file.get()));
        EXPECT_FALSE(test::anotherProcessCanLock(home.lockFile));

        lock.release();
        EXPECT_EQ(lock.descriptor(), -1);
        EXPECT_TRUE(test::anotherProcessCanLock(home.lockFile));
        lock.release();
        EXPECT_TRUE(fs::is_regular_file(home.lockFile)) << "the lock file stays";
    }
}

TEST(ConfigurationLock, TheOwnerLetsTheLockGoWhenItEnds)
{
    LockHome home;
    {
        auto first = home.acquire();
        auto moved = std::move(first);
        EXPECT_EQ(first.descriptor(), -1);
        EXPECT_FALSE(test::anotherProcessCanLock(home.lockFile));
    }
    EXPECT_TRUE(test::anotherProcessCanLock(home.lockFile));

    // Each agent has its own lock file: holding Claude Code's leaves Codex's free.
    auto claude = home.acquire();
    auto codex = ConfigurationLock::acquire(configurationLockURL(Agent::codex, home.home), 0, interval);
    EXPECT_NE(configurationLockURL(Agent::codex, home.home), home.lockFile);
    EXPECT_GE(codex.descriptor(), 0);
}

TEST(ConfigurationLock, AnotherHolderMakesAnAcquisitionWaitUntilItsTimeout)
{
    LockHome home;
    home.acquire().release();
    test::FileLockHoldingChild holder(home.lockFile);
    ASSERT_TRUE(holder.holds());
    const auto descriptors = test::openDescriptorCount();
    EXPECT_EQ(outcomeOf([&] { home.acquire(0.05); }), "registrationLockFailed");
    EXPECT_GT(home.fileSystem.calls(FileCall::lock), 1) << "the attempts were not repeated while waiting";
    EXPECT_EQ(test::openDescriptorCount(), descriptors);

    // Held by this process, the lock keeps out a second descriptor of this process as well.
    holder.letGo();
    auto held = home.acquire();
    EXPECT_EQ(outcomeOf([&] { home.acquire(0.02); }), "registrationLockFailed");
}

TEST(ConfigurationLock, ASecondProcessWaitsAndSucceedsOnceTheFirstReleases)
{
    LockHome home;
    auto lock = home.acquire();
    int ready[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    const auto lockFile = home.lockFile;
    // The child finds the lock held and says so, then waits up to 30 s for it; this process lets go only
    // once it has heard from the child, so the child's success means that it waited for the release.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        int code = 0;
        try {
            (void)ConfigurationLock::acquire(lockFile, 0, interval);
            code = 3;
        } catch (const Failure&) {
        }
        if (code == 0 && ::write(ready[1], "w", 1) != 1)
            code = 4;
        if (code == 0) {
            try {
                auto mine = ConfigurationLock::acquire(lockFile, 30, interval);
            } catch (...) {
                code = 5;
            }
        }
        ::_exit(code);
    }
    ASSERT_GT(child, 0);
    ::close(ready[1]);
    char byte = 0;
    const auto heard = ::read(ready[0], &byte, 1);
    ::close(ready[0]);
    lock.release();
    const auto end = test::waitForChild(child);
    EXPECT_EQ(heard, 1) << "the child did not find the lock held";
    EXPECT_TRUE(end.finished()) << "the child ended with " << end.exitCode << " (signal " << end.signal << ")";
}

TEST(ConfigurationLock, ATimeoutOfZeroMakesExactlyOneAttempt)
{
    struct Case {
        const char* name;
        bool heldElsewhere;
        double timeout;
        std::function<void(test::FaultInjectingFileSystem&)> fault;
        std::string expected;
        int attempts;
    };
    const std::vector<Case> cases {
        { "a free lock", false, 0, {}, "acquired", 1 },
        { "a lock held by another process", true, 0, {}, "registrationLockFailed", 1 },
        { "an interrupted attempt is repeated, also with no time to wait", false, 0,
            [](test::FaultInjectingFileSystem& fileSystem) { fileSystem.fail(FileCall::lock, EINTR); }, "acquired", 2 },
        { "a lock that stays held until the time-out of 0", false, 0,
            [](test::FaultInjectingFileSystem& fileSystem) { fileSystem.fail(FileCall::lock, EWOULDBLOCK, -1); }, "registrationLockFailed", 1 },
        { "a held lock is waited for", false, 30,
            [](test::FaultInjectingFileSystem& fileSystem) { fileSystem.fail(FileCall::lock, EWOULDBLOCK, 3); }, "acquired", 4 },
        { "any other error fails at once", false, 30,
            [](test::FaultInjectingFileSystem& fileSystem) { fileSystem.fail(FileCall::lock, EIO); }, "registrationLockFailed", 1 },
        { "no locks left fails at once", false, 30,
            [](test::FaultInjectingFileSystem& fileSystem) { fileSystem.fail(FileCall::lock, ENOLCK); }, "registrationLockFailed", 1 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LockHome home;
        std::optional<test::FileLockHoldingChild> holder;
        if (testCase.heldElsewhere) {
            home.acquire().release();
            holder.emplace(home.lockFile);
            ASSERT_TRUE(holder->holds());
        }
        if (testCase.fault)
            testCase.fault(home.fileSystem);
        const int before = home.fileSystem.calls(FileCall::lock);
        int attempts = -1;
        const auto descriptors = test::openDescriptorCount();
        const auto outcome = outcomeOf([&] {
            auto lock = home.acquire(testCase.timeout, 0.001);
            attempts = home.fileSystem.calls(FileCall::lock) - before;
        });
        if (attempts < 0)
            attempts = home.fileSystem.calls(FileCall::lock) - before;
        EXPECT_EQ(outcome, testCase.expected);
        EXPECT_EQ(attempts, testCase.attempts);
        EXPECT_EQ(test::openDescriptorCount(), descriptors);
    }
}

TEST(ConfigurationLock, ALockFileOfAnyWrongShapeRefusesEveryAcquisitionAndStaysAsItIs)
{
    const bool asRoot = ::geteuid() == 0;
    struct Case {
        const char* name;
        // Puts the wrong lock file in place; false when this machine cannot make it.
        std::function<bool(LockHome&)> make;
        bool needsRoot = false;
    };
    auto emptyFile = [](const fs::path& path, mode_t mode) {
        test::writeFileAt(path, "");
        return ::chmod(path.c_str(), mode) == 0;
    };
    const std::vector<Case> cases {
        { "a symbolic link to an empty private file",
            [&](LockHome& home) {
                fs::create_symlink(home.agent.root / "elsewhere", home.lockFile);
                return emptyFile(home.agent.root / "elsewhere", 0600);
            } },
        { "a dangling symbolic link",
            [](LockHome& home) {
                fs::create_symlink(home.agent.root / "nothing", home.lockFile);
                return true;
            } },
        { "mode 0644", [&](LockHome& home) { return emptyFile(home.lockFile, 0644); } },
        { "mode 0700", [&](LockHome& home) { return emptyFile(home.lockFile, 0700); } },
        { "content",
            [](LockHome& home) {
                test::writeFileAt(home.lockFile, "x");
                return ::chmod(home.lockFile.c_str(), 0600) == 0;
            } },
        { "a second hard link",
            [&](LockHome& home) {
                fs::create_hard_link(emptyFile(home.lockFile, 0600) ? home.lockFile : fs::path(), home.home / "second-name");
                return true;
            } },
        { "an extended attribute",
            [&](LockHome& home) {
                return emptyFile(home.lockFile, 0600) && ::setxattr(home.lockFile.c_str(), "user.kestrovane", "1", 1, 0) == 0;
            } },
        { "an access-list entry that its mask leaves without effect",
            [&](LockHome& home) {
                return emptyFile(home.lockFile, 0600) && test::setAccessList(home.lockFile, "u::rw-,u:54321:r--,g::---,m::---,o::---")
                    && test::modeOf(home.lockFile) == 0600;
            } },
        { "a file of another user",
            [&](LockHome& home) { return emptyFile(home.lockFile, 0600) && ::chown(home.lockFile.c_str(), test::unusedUserID(), ::getgid()) == 0; },
            true },
        { "an immutable file",
            [&](LockHome& home) {
                home.fileSystem.addFlags(FileFlags::immutable);
                return emptyFile(home.lockFile, 0600);
            } },
        { "a folder",
            [](LockHome& home) {
                fs::create_directory(home.lockFile);
                return true;
            } },
        { "a FIFO", [](LockHome& home) { return ::mkfifo(home.lockFile.c_str(), 0600) == 0; } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        if (testCase.needsRoot && !asRoot)
            continue;
        LockHome home;
        if (!testCase.make(home))
            continue;
        const auto before = entryAt(home.lockFile);
        const auto descriptors = test::openDescriptorCount();
        EXPECT_EQ(outcomeOf([&] { home.acquire(); }), "registrationLockFailed");
        EXPECT_EQ(outcomeOf([&] { home.acquire(0.01); }), "registrationLockFailed") << "a second acquisition";
        EXPECT_EQ(test::openDescriptorCount(), descriptors) << "a failed acquisition left a descriptor open";
        EXPECT_EQ(entryAt(home.lockFile), before) << "the lock file was changed";
    }
}

TEST(ConfigurationLock, ALockFileReplacedWhileItIsLockedIsRefused)
{
    // Another program moves the lock file aside and puts one of the right shape in its place while this
    // one locks the old one: the two would hold locks on different files, so the path must still name
    // the locked file.
    LockHome home;
    home.acquire().release();
    const auto replacement = home.home / "replacement";
    test::InterveningFileSystem replacing(FileCall::lock, [&] {
        test::writeFileAt(replacement, "");
        ::chmod(replacement.c_str(), 0600);
        fs::rename(home.lockFile, home.home / "moved");
        fs::rename(replacement, home.lockFile);
    });
    const auto descriptors = test::openDescriptorCount();
    EXPECT_EQ(outcomeOf([&] { (void)ConfigurationLock::acquire(home.lockFile, 0, interval, { .fileSystem = replacing }); }),
        "registrationLockFailed");
    EXPECT_TRUE(replacing.intervened());
    EXPECT_EQ(test::openDescriptorCount(), descriptors);
    EXPECT_TRUE(test::anotherProcessCanLock(home.lockFile));
    EXPECT_EQ(outcomeOf([&] { home.acquire(); }), "acquired") << "the replacement is a good lock file";
}

TEST(ConfigurationLock, WaitingThatCannotBeDoneFailsOnceTheLockFileIsOpen)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double timeout;
        double retryInterval;
    };
    const std::vector<Case> cases {
        { "a negative time-out", -1, interval },
        { "a time-out that is not a number", nan, interval },
        { "an endless time-out", infinity, interval },
        { "a retry interval of zero", 1, 0 },
        { "a negative retry interval", 1, -0.001 },
        { "a retry interval that is not a number", 1, nan },
        { "an endless retry interval", 1, infinity },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LockHome home;
        const auto descriptors = test::openDescriptorCount();
        EXPECT_EQ(outcomeOf([&] { home.acquire(testCase.timeout, testCase.retryInterval); }), "registrationLockFailed");
        EXPECT_EQ(test::openDescriptorCount(), descriptors);
        EXPECT_EQ(home.fileSystem.calls(FileCall::lock), 0);
        EXPECT_EQ(test::modeOf(home.lockFile), 0600u) << "the lock file was made first";
        EXPECT_EQ(fs::file_size(home.lockFile), 0u);
        EXPECT_TRUE(test::anotherProcessCanLock(home.lockFile));
    }
    // A time-out beyond the longest wait is clamped, not refused.
    LockHome home;
    EXPECT_EQ(outcomeOf([&] { home.acquire(1e300, 1e300); }), "acquired");
}

TEST(ConfigurationLock, AnUnsafeLockFolderOrHomeRefusesBeforeAnyFileIsMade)
{
    struct Case {
        const char* name;
        // The home to take Claude Code's lock for, after preparing the scene's home folder.
        std::function<std::optional<fs::path>(LockHome&)> prepare;
    };
    const auto chmodded = [](const char* which, mode_t mode) {
        return [which, mode](LockHome& home) -> std::optional<fs::path> {
            ::chmod(std::string(which) == "home" ? home.home.c_str() : home.lockFile.parent_path().c_str(), mode);
            return home.home;
        };
    };
    const std::vector<Case> cases {
        { "a home others may write", chmodded("home", 0757) },
        { "a home its group may write", chmodded("home", 0775) },
        { "a lock folder others may write", chmodded("lock folder", 0707) },
        { "a lock folder its group may write", chmodded("lock folder", 0770) },
        { "a home reached through a link",
            [](LockHome& home) -> std::optional<fs::path> {
                fs::create_directory_symlink(home.home, home.agent.root / "linked");
                return home.agent.root / "linked";
            } },
        { "a home whose access list lets another user in",
            [](LockHome& home) -> std::optional<fs::path> {
                if (!test::setAccessList(home.home, "u::rwx,u:54321:rwx,g::r-x,m::rwx,o::r-x"))
                    return std::nullopt;
                return home.home;
            } },
        { "a missing home", [](LockHome& home) -> std::optional<fs::path> { return home.home / "missing"; } },
        { "a relative home", [](LockHome&) -> std::optional<fs::path> { return fs::path("home"); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LockHome home;
        auto takenFor = testCase.prepare(home);
        if (!takenFor)
            continue;
        const auto descriptors = test::openDescriptorCount();
        EXPECT_EQ(outcomeOf([&] { (void)ConfigurationLock::acquire(Agent::claudeCode, *takenFor, 0, interval, { .fileSystem = home.fileSystem }); }),
            "registrationLockFailed");
        EXPECT_EQ(test::openDescriptorCount(), descriptors);
        EXPECT_FALSE(fs::exists(home.lockFile));
        EXPECT_FALSE(fs::exists(home.home / "missing"));
        EXPECT_EQ(home.fileSystem.calls(FileCall::lock), 0);
    }
    // A relative lock path names no folder to check.
    LockHome home;
    EXPECT_EQ(outcomeOf([&] { (void)ConfigurationLock::acquire("home/.kestrovane-mcp-registration-lock-v1-x.lock", 0, interval); }),
        "registrationLockFailed");
}

TEST(ConfigurationLock, ANewLockFileThatCouldNotBeSettledStaysEmpty)
{
    struct Case {
        const char* name;
        FileCall call;
        int errorNumber;
    };
    for (const auto& testCase : std::vector<Case> {
             { "its flush fails", FileCall::sync, EIO },
             { "its mode cannot be set", FileCall::changeMode, EPERM },
             { "it cannot be opened", FileCall::open, EACCES },
         }) {
        SCOPED_TRACE(testCase.name);
        LockHome home;
        home.fileSystem.fail(testCase.call, testCase.errorNumber);
        const auto descriptors = test::openDescriptorCount();
        EXPECT_EQ(outcomeOf([&] { home.acquire(); }), "registrationLockFailed");
        EXPECT_EQ(test::openDescriptorCount(), descriptors);
        if (testCase.call != FileCall::open) {
            EXPECT_EQ(fs::file_size(home.lockFile), 0u) << "the new lock file stays";
        }
        EXPECT_EQ(outcomeOf([&] { home.acquire(); }), "acquired") << "the next acquisition uses it";
    }
}

}
}
