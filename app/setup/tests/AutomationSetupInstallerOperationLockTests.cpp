#include "app/setup/AutomationSetupInstallerOperationLock.h"
#include "app/setup/registration/ConfigurationLock.h"
#include "app/setup/registration/tests/AgentProgramFixture.h"
#include "app/setup/tests/InterposingFileSystem.h"
#include "app/setup/tests/SetupAccountLookups.h"
#include "platform/fs/FileStatus.h"
#include "tests/support/FileLockHoldingChild.h"
#include "tests/support/FileModes.h"
#include "tests/support/OpenDescriptors.h"

#include <cmath>
#include <fcntl.h>
#include <functional>
#include <future>
#include <thread>
#include <utility>
#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrovane::automationSetupInstallerOperationLockTests {
namespace {

namespace fs = std::filesystem;
using namespace AutomationSetupInstaller;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

const std::string displayPath = "~/.local/state/Kestrovane/.kestrovane-automation-setup-lock-v1";

// A home folder (mode 0755) that Paths answers for, so that its lock file's display path begins with
// "~"; the lock is taken through a file system that can fail chosen calls.
struct LockHome {
    test::AgentHome agent;
    const fs::path& home = agent.home;
    fs::path lockFile = home / ".local/state/Kestrovane/.kestrovane-automation-setup-lock-v1";
    test::InterposingFileSystem fileSystem;

    // The lock folder made as the first acquisition makes it, so that a case may put something at the
    // lock file's name first.
    LockHome() { AutomationMCPRegistration::prepareLockFolder(home); }

    std::shared_ptr<OperationLockLease> acquire(double timeout = 0, double interval = 0.005, const OperationLockWaiting& waiting = {})
    {
        return acquireOperationLock(std::nullopt, timeout, interval, test::strictAccounts(fileSystem), waiting);
    }
};

// "busy", "unsafe: " and the path, "acquired", or what else was thrown.
std::string outcomeOf(const std::function<void()>& action)
{
    try {
        action();
        return "acquired";
    } catch (const OperationLockFailure& failure) {
        return failure.kind() == OperationLockFailure::Kind::busy ? "busy" : "unsafe: " + failure.path();
    } catch (const std::exception& error) {
        return std::string("threw ") + error.what();
    }
}

struct stat statusOf(const fs::path& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

TEST(AutomationSetupInstallerOperationLock, AFirstAcquisitionCreatesAnEmptyOwnerOnlyLockFile)
{
    for (const mode_t umask : { 022, 002, 0277, 0 }) {
        SCOPED_TRACE("umask " + std::to_string(umask));
        LockHome home;
        test::ScopedUmask mask(umask);
        const auto lease = home.acquire();
        ASSERT_TRUE(lease);
        EXPECT_EQ(lease->url(), home.lockFile);
        EXPECT_TRUE(lease->isActive(home.home));
        EXPECT_NO_THROW(requireActiveOperationLock(*lease));
        const auto status = statusOf(home.lockFile);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_mode & 07777, 0600u);
        EXPECT_EQ(status.st_size, 0);
        EXPECT_EQ(status.st_nlink, 1u);
        const FileDescriptor file(::open(home.lockFile.c_str(), O_RDONLY | O_CLOEXEC));
        EXPECT_FALSE(FileSystem::real().hasExtendedAcl(file.get()));
        EXPECT_FALSE(test::anotherProcessCanLock(home.lockFile));
    }
}

// The holder that removes the lock file as it finishes leaves nothing of it; one that waited for the
// lock meanwhile holds that of a new file at the name, which a third then finds held.
TEST(AutomationSetupInstallerOperationLock, AWaiterForALockFileItsHolderRemovedHoldsTheNewOne)
{
    LockHome home;
    auto first = home.acquire();
    ASSERT_TRUE(first);
    std::promise<void> waiting;
    bool told = false;
    OperationLockWaiting waiter;
    waiter.sleep = [&](nanoseconds duration) {
        if (!std::exchange(told, true))
            waiting.set_value();
        std::this_thread::sleep_for(duration);
    };
    std::shared_ptr<OperationLockLease> second;
    std::string outcome;
    std::thread other([&] { outcome = outcomeOf([&] { second = home.acquire(30, 0.005, waiter); }); });
    waiting.get_future().wait();
    EXPECT_TRUE(first->removeLockFile());
    EXPECT_FALSE(fs::exists(fs::symlink_status(home.lockFile)));
    first->release();
    other.join();
    ASSERT_EQ(outcome, "acquired");
    EXPECT_TRUE(second->isActive(home.home));
    EXPECT_EQ(statusOf(home.lockFile).st_nlink, 1u);
    EXPECT_FALSE(test::anotherProcessCanLock(home.lockFile));
    EXPECT_EQ(outcomeOf([&] { home.acquire(); }), "busy");
    // A lease let go removes nothing.
    second->release();
    EXPECT_FALSE(second->removeLockFile());
    EXPECT_TRUE(fs::exists(home.lockFile));
}

TEST(AutomationSetupInstallerOperationLock, ALeaseAlsoNamesAGivenHomeFolderSpeltWithDots)
{
    LockHome home;
    const auto other = test::AgentHome::makeFolder(home.agent.root / "other");
    const auto lease
        = acquireOperationLock(home.agent.root / "home" / ".." / "other" / ".", 0, 0.005, test::strictAccounts(home.fileSystem));
    EXPECT_EQ(lease->url(), other / ".local/state/Kestrovane/.kestrovane-automation-setup-lock-v1");
    EXPECT_TRUE(lease->isActive(other));
    EXPECT_FALSE(lease->isActive(home.home));
    EXPECT_EQ(outcomeOf([&] { requireActiveOperationLock(*lease); }), "unsafe: " + displayPath) << "the user's own home was asked for";
    EXPECT_NO_THROW(requireActiveOperationLock(*lease, other));
    EXPECT_FALSE(fs::exists(home.lockFile));
}

TEST(AutomationSetupInstallerOperationLock, ASecondAcquisitionIsBusyUntilTheFirstHolderLetsGo)
{
    struct Case {
        const char* name;
        // Takes the lock and answers how to let it go.
        std::function<std::function<void()>(LockHome&)> hold;
    };
    const std::vector<Case> cases {
        { "a lease of this process, released",
            [](LockHome& home) -> std::function<void()> {
                auto lease = home.acquire();
                return [lease] { lease->release(); };
            } },
        { "a lease of this process, its last owner gone",
            [](LockHome& home) -> std::function<void()> {
                auto lease = std::make_shared<std::shared_ptr<OperationLockLease>>(home.acquire());
                return [lease] { lease->reset(); };
            } },
        { "another process",
            [](LockHome& home) -> std::function<void()> {
                home.acquire()->release();
                auto child = std::make_shared<test::FileLockHoldingChild>(home.lockFile);
                EXPECT_TRUE(child->holds());
                return [child] { child->letGo(); };
            } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LockHome home;
        auto letGo = testCase.hold(home);
        const auto descriptors = test::openDescriptorCount();
        EXPECT_EQ(outcomeOf([&] { home.acquire(); }), "busy");
        EXPECT_EQ(test::openDescriptorCount(), descriptors) << "the failed acquisition left a descriptor open";
        letGo();
        EXPECT_TRUE(test::anotherProcessCanLock(home.lockFile));
        EXPECT_EQ(outcomeOf([&] { home.acquire(); }), "acquired");
    }
}

TEST(AutomationSetupInstallerOperationLock, ReleasingUnlocksOnceAndLeavesTheLockFile)
{
    LockHome home;
    const auto lease = home.acquire();
    lease->release();
    EXPECT_FALSE(lease->isActive(home.home));
    EXPECT_EQ(outcomeOf([&] { requireActiveOperationLock(*lease); }), "unsafe: " + displayPath);
    EXPECT_TRUE(test::anotherProcessCanLock(home.lockFile));
    const auto second = home.acquire();
    lease->release();
    EXPECT_TRUE(second->isActive(home.home)) << "a second release reached the next holder's lock";
    EXPECT_FALSE(test::anotherProcessCanLock(home.lockFile));
    EXPECT_TRUE(fs::is_regular_file(home.lockFile));
}

TEST(AutomationSetupInstallerOperationLock, ALockFileTamperedWithGivesNoLease)
{
    const bool asRoot = ::geteuid() == 0;
    struct Case {
        const char* name;
        std::function<void(LockHome&)> tamper;
        bool needsRoot = false;
    };
    auto emptyFile = [](const fs::path& path, mode_t mode) {
        test::writeFileAt(path, "");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    };
    const std::vector<Case> cases {
        { "a symbolic link to an empty file", [&](LockHome& home) {
             emptyFile(home.agent.root / "elsewhere", 0600);
             fs::create_symlink(home.agent.root / "elsewhere", home.lockFile);
         } },
        { "a dangling symbolic link", [](LockHome& home) { fs::create_symlink(home.agent.root / "nothing", home.lockFile); } },
        { "a file with two links", [&](LockHome& home) {
             emptyFile(home.lockFile, 0600);
             fs::create_hard_link(home.lockFile, home.home / "second-name");
         } },
        { "a file writable by a group", [&](LockHome& home) { emptyFile(home.lockFile, 0620); } },
        { "a file writable by others", [&](LockHome& home) { emptyFile(home.lockFile, 0602); } },
        { "a file that is not empty", [](LockHome& home) { test::writeFileAt(home.lockFile, "x"); } },
        { "a file of another user", [&](LockHome& home) {
             emptyFile(home.lockFile, 0600);
             ASSERT_EQ(::chown(home.lockFile.c_str(), test::unusedUserID(), ::getgid()), 0);
         },
            true },
        { "an immutable file", [&](LockHome& home) {
             emptyFile(home.lockFile, 0600);
             home.fileSystem.addFlags(FileFlags::immutable);
         } },
        { "a folder", [](LockHome& home) { fs::create_directory(home.lockFile); } },
        { "a FIFO", [](LockHome& home) { ASSERT_EQ(::mkfifo(home.lockFile.c_str(), 0600), 0); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        if (testCase.needsRoot && !asRoot)
            continue;
        LockHome home;
        testCase.tamper(home);
        const auto before = statusOf(home.lockFile);
        const auto descriptors = test::openDescriptorCount();
        EXPECT_EQ(outcomeOf([&] { home.acquire(); }), "unsafe: " + displayPath);
        EXPECT_EQ(test::openDescriptorCount(), descriptors) << "the failed acquisition left a descriptor open";
        const auto after = statusOf(home.lockFile);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_size, before.st_size);
        if (S_ISREG(after.st_mode)) {
            EXPECT_TRUE(test::anotherProcessCanLock(home.lockFile)) << "the refused lock is still held";
        }
    }
}

TEST(AutomationSetupInstallerOperationLock, ALeaseStopsBeingActiveWhenItsLockFileOrHomeChanges)
{
    struct Case {
        const char* name;
        std::function<void(LockHome&)> change;
        bool active;
    };
    const std::vector<Case> cases {
        { "unchanged", [](LockHome&) {}, true },
        { "another entry added to the home folder", [](LockHome& home) { test::writeFileAt(home.home / "notes", "x"); }, true },
        { "moved to another name", [](LockHome& home) { fs::rename(home.lockFile, home.home / "moved"); }, false },
        { "moved away, a new empty file put at its name", [](LockHome& home) {
             fs::rename(home.lockFile, home.home / "moved");
             test::writeFileAt(home.lockFile, "");
             ::chmod(home.lockFile.c_str(), 0600);
         },
            false },
        { "removed", [](LockHome& home) { fs::remove(home.lockFile); }, false },
        { "given another link", [](LockHome& home) { fs::create_hard_link(home.lockFile, home.home / "second-name"); }, false },
        { "made writable by others", [](LockHome& home) { ::chmod(home.lockFile.c_str(), 0606); }, false },
        { "made immutable", [](LockHome& home) { home.fileSystem.addFlags(FileFlags::immutable); }, false },
        { "grown", [](LockHome& home) { test::writeFileAt(home.lockFile, "written"); }, false },
        { "the lock folder made writable by its group", [](LockHome& home) { ::chmod(home.lockFile.parent_path().c_str(), 0770); }, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LockHome home;
        const auto lease = home.acquire();
        testCase.change(home);
        EXPECT_EQ(lease->isActive(home.home), testCase.active);
        EXPECT_EQ(outcomeOf([&] { requireActiveOperationLock(*lease); }), testCase.active ? "acquired" : "unsafe: " + displayPath);
    }
}

TEST(AutomationSetupInstallerOperationLock, AHomeFolderWritableByOthersGetsNoLockFile)
{
    struct Case {
        const char* name;
        std::function<void(LockHome&)> change;
    };
    const std::vector<Case> cases {
        { "writable by a group that is no private group", [](LockHome& home) { ::chmod(home.home.c_str(), 0775); } },
        { "writable by others", [](LockHome& home) { ::chmod(home.home.c_str(), 0757); } },
        { "a symbolic link to a valid folder", [](LockHome& home) {
             fs::rename(home.home, home.agent.root / "real-home");
             fs::create_directory_symlink(home.agent.root / "real-home", home.home);
         } },
        { "missing", [](LockHome& home) { fs::remove_all(home.home); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LockHome home;
        testCase.change(home);
        EXPECT_EQ(outcomeOf([&] { home.acquire(); }), "unsafe: " + displayPath);
        EXPECT_FALSE(fs::exists(fs::symlink_status(home.lockFile)));
        EXPECT_FALSE(fs::exists(home.agent.root / "real-home" / ".local/state/Kestrovane/.kestrovane-automation-setup-lock-v1"));
    }
}

TEST(AutomationSetupInstallerOperationLock, AHomeOfTheUsersPrivateGroupTakesALockOfModeOwnerOnly)
{
    if (::geteuid() != 0 && ::getegid() != static_cast<gid_t>(::getuid()))
        GTEST_SKIP() << "the user's group is not numbered as the user, so no folder of it can be of a private group";
    test::AgentHome agent;
    ASSERT_EQ(::chmod(agent.home.c_str(), 0775), 0);
    const auto failures = test::runAsOrdinaryUser(agent.root, [&](test::ChildChecks& checks) {
        checks.expect(::getuid() != 0, "runs as root");
        ::umask(002);
        const auto sharedGroup = test::agentAccounts({ "agent", "bob" });
        checks.expect(outcomeOf([&] { acquireOperationLock(std::nullopt, 0, 0.005, sharedGroup); }) == "unsafe: " + displayPath,
            "a shared group's 0775 home is accepted");
        checks.expect(!fs::exists(agent.home / ".local/state/Kestrovane/.kestrovane-automation-setup-lock-v1"), "a lock file was made in a shared group's home");
        std::shared_ptr<OperationLockLease> lease;
        checks.expect(outcomeOf([&] { lease = acquireOperationLock(std::nullopt, 0, 0.005, test::agentAccounts({})); }) == "acquired",
            "the private group's 0775 home is refused");
        checks.expect(lease && lease->isActive(agent.home), "the lease is not active");
        checks.expect(test::modeOf(agent.home / ".local/state/Kestrovane/.kestrovane-automation-setup-lock-v1") == 0600, "the lock file is not 0600 under umask 002");
    });
    EXPECT_EQ(failures, "");
}

TEST(AutomationSetupInstallerOperationLock, WaitingParametersOutsideTheirRangeAreRefused)
{
    struct Case {
        const char* name;
        double timeout;
        double interval;
    };
    const double infinity = std::numeric_limits<double>::infinity();
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases {
        { "a negative time-out", -1, 0.005 },
        { "an infinite time-out", infinity, 0.005 },
        { "a time-out that is not a number", notANumber, 0.005 },
        { "a first interval of 0", 0, 0 },
        { "a negative first interval", 0, -0.005 },
        { "an infinite first interval", 0, infinity },
        { "a first interval that is not a number", 0, notANumber },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LockHome home;
        const auto descriptors = test::openDescriptorCount();
        EXPECT_EQ(outcomeOf([&] { home.acquire(testCase.timeout, testCase.interval); }), "unsafe: " + displayPath);
        EXPECT_EQ(test::openDescriptorCount(), descriptors) << "the failed acquisition left a descriptor open";
        EXPECT_TRUE(test::anotherProcessCanLock(home.lockFile));
        const FileDescriptor file(::open(home.lockFile.c_str(), O_RDWR | O_CLOEXEC));
        EXPECT_EQ(outcomeOf([&] { acquireExclusiveOperationLock(file.get(), testCase.timeout, testCase.interval); }), "unsafe: operation lock");
    }
}

// A steady clock that moves only when the wait sleeps, and the sleeps it was asked for.
struct ManualWaiting {
    std::int64_t now = 1'000'000;
    std::vector<nanoseconds> sleeps;
    std::function<void()> afterSleep;

    OperationLockWaiting waiting()
    {
        return { .now = [this] { return now; }, .sleep = [this](nanoseconds duration) {
                    sleeps.push_back(duration);
                    now += duration.count();
                    if (afterSleep)
                        afterSleep();
                } };
    }
    nanoseconds slept() const
    {
        nanoseconds total {};
        for (const auto duration : sleeps)
            total += duration;
        return total;
    }
};

TEST(AutomationSetupInstallerOperationLock, AHeldLockIsWaitedForAtMostSixtySecondsWithAGrowingInterval)
{
    LockHome home;
    home.acquire()->release();
    test::FileLockHoldingChild holder(home.lockFile);
    ASSERT_TRUE(holder.holds());
    struct Case {
        const char* name;
        double timeout;
        nanoseconds slept;
        // The sleeps the wait starts with; with `onlyThose`, all of them.
        std::vector<nanoseconds> firstSleeps;
        bool onlyThose;
    };
    const std::vector<Case> cases {
        { "a time-out of 0: one attempt", 0, nanoseconds(0), {}, true },
        { "a time-out of 0.1 s, the last sleep cut to the time left", 0.1, milliseconds(100),
            { milliseconds(5), milliseconds(10), milliseconds(20), milliseconds(40), milliseconds(25) }, true },
        { "a time-out of 120 s", 120, std::chrono::seconds(60),
            { milliseconds(5), milliseconds(10), milliseconds(20), milliseconds(40), milliseconds(50), milliseconds(50) }, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ManualWaiting clock;
        EXPECT_EQ(outcomeOf([&] { home.acquire(testCase.timeout, 0.005, clock.waiting()); }), "busy");
        EXPECT_EQ(clock.slept(), testCase.slept);
        const auto shown = std::min(clock.sleeps.size(), testCase.firstSleeps.size());
        EXPECT_EQ(std::vector(clock.sleeps.begin(), clock.sleeps.begin() + static_cast<std::ptrdiff_t>(shown)), testCase.firstSleeps);
        if (testCase.onlyThose) {
            EXPECT_EQ(clock.sleeps.size(), testCase.firstSleeps.size());
        }
        for (const auto sleep : clock.sleeps)
            EXPECT_LE(sleep, milliseconds(50));
    }
}

TEST(AutomationSetupInstallerOperationLock, ALockLetGoDuringTheWaitIsTaken)
{
    LockHome home;
    home.acquire()->release();
    test::FileLockHoldingChild holder(home.lockFile);
    ASSERT_TRUE(holder.holds());
    ManualWaiting clock;
    clock.afterSleep = [&] {
        if (clock.sleeps.size() == 3)
            holder.letGo();
    };
    std::shared_ptr<OperationLockLease> lease;
    EXPECT_EQ(outcomeOf([&] { lease = home.acquire(10, 0.001, clock.waiting()); }), "acquired");
    EXPECT_EQ(clock.sleeps, (std::vector<nanoseconds> { milliseconds(1), milliseconds(2), milliseconds(4) }));
    EXPECT_TRUE(lease && lease->isActive(home.home));
}

TEST(AutomationSetupInstallerOperationLock, ADeadlineBeyondTheClocksRangeIsRefused)
{
    LockHome home;
    home.acquire()->release();
    const FileDescriptor file(::open(home.lockFile.c_str(), O_RDWR | O_CLOEXEC));
    ManualWaiting clock;
    clock.now = std::numeric_limits<std::int64_t>::max() - 1000;
    EXPECT_EQ(outcomeOf([&] { acquireExclusiveOperationLock(file.get(), 1, 0.005, FileSystem::real(), clock.waiting()); }),
        "unsafe: operation lock");
    EXPECT_EQ(outcomeOf([&] { home.acquire(1, 0.005, clock.waiting()); }), "unsafe: " + displayPath);
}

TEST(AutomationSetupInstallerOperationLock, AFailureToLockOtherThanAHeldLockIsUnsafe)
{
    LockHome home;
    home.acquire()->release();
    home.fileSystem.fail(FileCall::lock, ENOLCK);
    EXPECT_EQ(outcomeOf([&] { home.acquire(); }), "unsafe: " + displayPath);
    EXPECT_TRUE(test::anotherProcessCanLock(home.lockFile));
}

TEST(AutomationSetupInstallerOperationLock, ANewLockFileThatCannotBeSettledStaysEmptyAndGivesNoLease)
{
    struct Case {
        const char* name;
        FileCall call;
    };
    const std::vector<Case> cases {
        { "its access list cannot be cleared", FileCall::removeAttribute },
        { "its mode cannot be set", FileCall::changeMode },
        { "it cannot be flushed", FileCall::sync },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LockHome home;
        home.fileSystem.fail(testCase.call, EIO, -1);
        const auto descriptors = test::openDescriptorCount();
        EXPECT_EQ(outcomeOf([&] { home.acquire(); }), "unsafe: " + displayPath);
        EXPECT_EQ(test::openDescriptorCount(), descriptors) << "the failed acquisition left a descriptor open";
        EXPECT_TRUE(fs::is_regular_file(home.lockFile));
        EXPECT_EQ(fs::file_size(home.lockFile), 0u);
    }
}

}
}
