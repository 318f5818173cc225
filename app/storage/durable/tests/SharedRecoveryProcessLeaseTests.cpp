#include "app/storage/durable/RecordingStorageNamespace.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/storage/tests/RecoveryStorageFixture.h"
#include "platform/log/Log.h"
#include "platform/paths/Paths.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileLockHoldingChild.h"
#include "tests/support/ScopedUmask.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/FileModes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace sharedRecoveryProcessLeaseTests {

using namespace kestrovane;
using Lease = SharedRecoveryProcessLease;
using Kind = Lease::LeaseError::Kind;
using Phase = Lease::Phase;

namespace {

struct LeaseFixture : test::RecoveryStorageFixture {
    std::filesystem::path lockFile() const { return storageRoot() / Lease::sharedLockFilename; }

    std::unique_ptr<Lease> lease() const { return std::make_unique<Lease>(storageRoot(), Lease::sharedLockFilename); }

    // Creates the storage root and lock file as a previous run would have left them.
    void prepare(mode_t rootMode = 0700, mode_t lockMode = 0600) const
    {
        std::filesystem::create_directory(storageRoot());
        ::chmod(storageRoot().c_str(), rootMode);
        test::writeFile(lockFile(), "pid=1\nchannel=Kestrovane\n");
        ::chmod(lockFile().c_str(), lockMode);
    }
};

std::optional<Kind> gateError(void (Lease::*gate)(), Lease& lease)
{
    try {
        (lease.*gate)();
        return std::nullopt;
    } catch (const Lease::LeaseError& error) {
        return error.kind();
    }
}

void startAndWait(Lease& lease, Lease::Recovery recovery = [] {})
{
    lease.start(std::move(recovery)).wait();
}

using test::modeOf;

bool setAcl(const std::filesystem::path& path, const char* text)
{
    acl_t acl = acl_from_text(text);
    int result = acl ? acl_set_file(path.c_str(), ACL_TYPE_ACCESS, acl) : -1;
    if (acl)
        acl_free(acl);
    return result == 0;
}

// A child process that takes the lock on a path and holds it until told to let go.
class LockHoldingChild {
public:
    LockHoldingChild(const std::filesystem::path& lockFile, const std::string& record)
    {
        int ready[2];
        int release[2];
        EXPECT_EQ(::pipe(ready), 0);
        EXPECT_EQ(::pipe(release), 0);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::ftruncate(fd, 0) != 0
                || ::pwrite(fd, record.data(), record.size(), 0) != static_cast<ssize_t>(record.size()))
                ::_exit(2);
            char byte = 1;
            if (::write(ready[1], &byte, 1) != 1 || ::read(release[0], &byte, 1) < 0)
                ::_exit(3);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        char byte = 0;
        EXPECT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
    }
    ~LockHoldingChild() { letGo(); }

    pid_t pid() const { return m_pid; }

    void letGo()
    {
        if (m_release < 0)
            return;
        ::close(m_release);
        m_release = -1;
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

private:
    pid_t m_pid = -1;
    int m_release = -1;
};

// An account whose primary group has its number and name and no listed member: a private group, as
// Ubuntu and Fedora make for every user.
struct PrivateGroupAccount {
    uid_t user;
    gid_t group;
};
std::optional<PrivateGroupAccount> privateGroupAccount()
{
    ::setpwent();
    std::optional<PrivateGroupAccount> found;
    while (const passwd* entry = ::getpwent()) {
        if (entry->pw_uid == 0 || entry->pw_uid != entry->pw_gid)
            continue;
        const group* primary = ::getgrgid(entry->pw_gid);
        if (primary && std::string(primary->gr_name) == entry->pw_name && (!primary->gr_mem || !primary->gr_mem[0])) {
            found = PrivateGroupAccount { entry->pw_uid, entry->pw_gid };
            break;
        }
    }
    ::endpwent();
    return found;
}

void waitForPhase(const Lease& lease, Phase phase)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (lease.state().phase != phase && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(lease.state().phase, phase);
}

}

TEST(SharedRecoveryProcessLease, GatesAnswerByState)
{
    struct Observed {
        const char* state;
        std::optional<Kind> ready;
        std::optional<Kind> mutation;
    };
    std::vector<Observed> observed;
    auto observe = [&](const char* name, Lease& lease) {
        observed.push_back({ name, gateError(&Lease::requireReadyForNewOperation, lease), gateError(&Lease::requireMutationOwnership, lease) });
    };

    LeaseFixture fixture;
    auto idle = fixture.lease();
    observe("idle", *idle);

    auto lease = fixture.lease();
    startAndWait(*lease, [&] { observe("recovering", *lease); });
    observe("ready", *lease);
    idle.reset();

    LeaseFixture failingFixture;
    auto failing = failingFixture.lease();
    startAndWait(*failing, [] { throw std::runtime_error("recovery failed"); });
    observe("failed", *failing);

    const std::vector<Observed> expected {
        { "idle", Kind::startupInProgress, Kind::startupInProgress },
        { "recovering", Kind::recoveryInProgress, std::nullopt },
        { "ready", std::nullopt, std::nullopt },
        { "failed", Kind::unavailable, Kind::unavailable },
    };
    ASSERT_EQ(observed.size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
        SCOPED_TRACE(expected[index].state);
        EXPECT_EQ(observed[index].ready, expected[index].ready);
        EXPECT_EQ(observed[index].mutation, expected[index].mutation);
    }
}

TEST(SharedRecoveryProcessLease, AReadyLeaseOwnsPrivateFilesAndNamesItsOwner)
{
    LeaseFixture fixture;
    std::vector<std::string> lines;
    ScopedLogCapture capture([&](const LogRecord& record) {
        if (record.category == "SharedRecoveryProcessLease")
            lines.push_back(record.message);
    });
    auto lease = fixture.lease();
    startAndWait(*lease);
    EXPECT_EQ(lease->state(), (Lease::State { Phase::ready, std::nullopt }));
    EXPECT_EQ(lease->ownerPIDHint(), ::getpid());
    EXPECT_EQ(modeOf(fixture.storageRoot()), 0700u);
    EXPECT_EQ(modeOf(fixture.lockFile()), 0600u);
    EXPECT_EQ(test::readFile(fixture.lockFile()), "pid=" + std::to_string(::getpid()) + "\nchannel=Kestrovane\n");
    EXPECT_EQ(lines, std::vector<std::string> { "Shared recovery storage is ready for mutations" });
    EXPECT_FALSE(test::anotherProcessCanLock(fixture.lockFile()));

    lease.reset();
    EXPECT_TRUE(std::filesystem::exists(fixture.lockFile()));
    EXPECT_TRUE(test::anotherProcessCanLock(fixture.lockFile()));
}

TEST(SharedRecoveryProcessLease, ASecondStartReturnsTheFirstTaskAndNeverRunsItsRecovery)
{
    LeaseFixture fixture;
    auto lease = fixture.lease();
    int firstRuns = 0;
    int secondRuns = 0;
    auto first = lease->start([&] { ++firstRuns; });
    auto second = lease->start([&] { ++secondRuns; });
    second.wait();
    first.wait();
    EXPECT_EQ(firstRuns, 1);
    EXPECT_EQ(secondRuns, 0);
    ASSERT_TRUE(lease->startupTask());
    EXPECT_EQ(lease->state().phase, Phase::ready);
}

TEST(SharedRecoveryProcessLease, OwnerRecordsAreWrittenAndReadStrictly)
{
    EXPECT_EQ(Lease::ownerRecord(501, "Kestrovane Dev"), "pid=501\nchannel=Kestrovane Dev\n");
    EXPECT_EQ(Lease::ownerRecord(7, "a-b.c"), "pid=7\nchannel=abc\n");
    EXPECT_EQ(Lease::ownerRecord(7, "Kestrøvane\t2"), "pid=7\nchannel=Kestrøvane\t2\n");
    EXPECT_EQ(Lease::ownerRecord(7, std::string(100, 'k')), "pid=7\nchannel=" + std::string(64, 'k') + "\n");

    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::int32_t> pid;
    };
    const std::vector<Case> cases {
        { "owner record", "pid=501\nchannel=Kestrovane\n", 501 },
        { "empty lines first", "\n\npid=42\n", 42 },
        { "no line feed", "pid=42", 42 },
        { "largest pid", "pid=2147483647\n", 2147483647 },
        { "zero", "pid=0\n", std::nullopt },
        { "negative", "pid=-5\n", std::nullopt },
        { "nothing after the prefix", "pid=\n", std::nullopt },
        { "trailing letters", "pid=12ab\n", std::nullopt },
        { "beyond 32 bits", "pid=2147483648\n", std::nullopt },
        { "other first line", "channel=Kestrovane\npid=42\n", std::nullopt },
        { "not UTF-8", "pid=42\n\xff\xfe", std::nullopt },
        { "empty", "", std::nullopt },
        { "pid beyond the first 512 bytes", std::string(512, '\n') + "pid=42\n", std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(Lease::parseOwnerPID(testCase.bytes), testCase.pid);
    }
}

TEST(SharedRecoveryProcessLease, ErrorTextsAreTheOnesUsersSee)
{
    EXPECT_EQ(Lease::LeaseError(Kind::ownedByAnotherProcess, 12).message(),
        "Another copy of Kestrovane is using shared recovery storage. Quit the other copy, wait a moment, then try again.");
    EXPECT_EQ(Lease::LeaseError(Kind::startupInProgress).message(), "Kestrovane is still starting up. Try again in a moment.");
    EXPECT_EQ(Lease::LeaseError(Kind::recoveryInProgress).message(),
        "Kestrovane is still checking work recovered from the previous session. Wait a moment, then try again.");
    EXPECT_EQ(Lease::LeaseError(Kind::unavailable).message(),
        "Kestrovane couldn\u2019t safely access its recovery storage. Quit other copies of Kestrovane, then reopen the app.");
    EXPECT_EQ(Lease::LeaseError(Kind::ownedByAnotherProcess, 12), Lease::LeaseError(Kind::ownedByAnotherProcess, 12));
    EXPECT_FALSE(Lease::LeaseError(Kind::ownedByAnotherProcess, 12) == Lease::LeaseError(Kind::ownedByAnotherProcess, 13));
}

TEST(SharedRecoveryProcessLease, ARefusedEntryIsExplainedByNameAndWhy)
{
    using Reason = Lease::LeaseError::Refusal::Reason;
    struct Case {
        Reason reason;
        bool isFile;
        std::string explanation;
    };
    const std::string folderRemedy = " Make it a folder that only you can change, then reopen the app.";
    const std::string fileRemedy = " Make it a file that only you can change, then reopen the app.";
    const Case cases[] = {
        { Reason::writableByOthers, false,
            "Kestrovane turned off saving and automation because others can change the folder \u201c/tmp/open\u201d." + folderRemedy },
        { Reason::writableByOthers, true,
            "Kestrovane turned off saving and automation because others can change the file \u201c/tmp/open\u201d." + fileRemedy },
        { Reason::foreignOwner, false,
            "Kestrovane turned off saving and automation because the folder \u201c/tmp/open\u201d belongs to another user." + folderRemedy },
        { Reason::foreignOwner, true,
            "Kestrovane turned off saving and automation because the file \u201c/tmp/open\u201d belongs to another user." + fileRemedy },
        { Reason::notPlain, false, "Kestrovane turned off saving and automation because \u201c/tmp/open\u201d is not a real folder." + folderRemedy },
        { Reason::notPlain, true, "Kestrovane turned off saving and automation because \u201c/tmp/open\u201d is not a plain file." + fileRemedy },
        { Reason::accessList, false,
            "Kestrovane turned off saving and automation because the access list of the folder \u201c/tmp/open\u201d lets others change it."
                + folderRemedy },
        { Reason::accessList, true,
            "Kestrovane turned off saving and automation because the access list of the file \u201c/tmp/open\u201d lets others change it."
                + fileRemedy },
    };
    for (const auto& testCase : cases) {
        const auto error = Lease::LeaseError::refused({ "/tmp/open", testCase.reason, testCase.isFile });
        EXPECT_EQ(error.kind(), Kind::unavailable);
        EXPECT_EQ(error.message(), Lease::LeaseError(Kind::unavailable).message());
        EXPECT_EQ(error.explanation(), testCase.explanation);
    }
    // Without a refused entry the explanation is the description.
    EXPECT_EQ(Lease::LeaseError(Kind::unavailable).explanation(), Lease::LeaseError(Kind::unavailable).message());
}

TEST(SharedRecoveryProcessLease, UnsafeStorageIsRefusedAndLeftAsItWas)
{
    using Reason = Lease::LeaseError::Refusal::Reason;
    enum class Entry { lockFile, storageFolder, dataHome };
    struct Case {
        const char* name;
        const char* condition; // the check that must refuse it
        std::function<void(const LeaseFixture&)> arrange;
        Entry entry; // what the refusal names, and why
        Reason reason;
    };
    const std::vector<Case> cases {
        { "lock file owned by another user", "owner", [](const LeaseFixture& f) { f.prepare(); ASSERT_EQ(::chown(f.lockFile().c_str(), 12345, 12345), 0); },
            Entry::lockFile, Reason::foreignOwner },
        { "lock file others may write", "permissions", [](const LeaseFixture& f) { f.prepare(0700, 0606); }, Entry::lockFile, Reason::writableByOthers },
        { "lock file with a second link", "link count", [](const LeaseFixture& f) { f.prepare(); std::filesystem::create_hard_link(f.lockFile(), f.folder / "second-link"); },
            Entry::lockFile, Reason::notPlain },
        { "link in place of the lock file", "refused", [](const LeaseFixture& f) {
             f.prepare();
             std::filesystem::remove(f.lockFile());
             test::writeFile(f.folder / "elsewhere", "");
             std::filesystem::create_symlink(f.folder / "elsewhere", f.lockFile());
         }, Entry::lockFile, Reason::notPlain },
        { "link in place of the storage folder", "refused", [](const LeaseFixture& f) {
             std::filesystem::create_directory(f.folder / "real-root");
             ::chmod((f.folder / "real-root").c_str(), 0700);
             std::filesystem::create_directory_symlink(f.folder / "real-root", f.storageRoot());
         }, Entry::storageFolder, Reason::notPlain },
        { "storage folder owned by another user", "owner", [](const LeaseFixture& f) { f.prepare(); ASSERT_EQ(::chown(f.storageRoot().c_str(), 12345, 12345), 0); },
            Entry::storageFolder, Reason::foreignOwner },
        // Group write alone depends on whose group it is; other write never does.
        { "ancestor folder others may write", "writable by others", [](const LeaseFixture& f) { ::chmod(f.dataHome.c_str(), 0757); },
            Entry::dataHome, Reason::writableByOthers },
        // Last, because a file system without access lists skips the rest of the table.
        { "extended access list on the storage folder", "access list", [](const LeaseFixture& f) {
             f.prepare();
             if (!setAcl(f.storageRoot(), "u::rwx,u:12345:r-x,g::---,m::r-x,o::---"))
                 GTEST_SKIP() << "no ACL support";
         }, Entry::storageFolder, Reason::accessList },
        { "extended access list on the lock file", "access list", [](const LeaseFixture& f) {
             f.prepare();
             if (!setAcl(f.lockFile(), "u::rw-,g::---,g:12345:r--,m::r--,o::---"))
                 GTEST_SKIP() << "no ACL support";
         }, Entry::lockFile, Reason::accessList },
        { "named user entry on an ancestor folder", "access list grants others", [](const LeaseFixture& f) {
             if (!setAcl(f.dataHome, "u::rwx,u:12345:r-x,g::---,m::r-x,o::---"))
                 GTEST_SKIP() << "no ACL support";
         }, Entry::dataHome, Reason::accessList },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LeaseFixture fixture;
        testCase.arrange(fixture);
        if (::testing::Test::IsSkipped())
            return;
        auto before = std::filesystem::exists(fixture.lockFile()) ? std::optional(modeOf(fixture.lockFile())) : std::nullopt;
        auto content = std::filesystem::exists(fixture.lockFile()) ? test::readFile(fixture.lockFile()) : std::string();
        std::vector<std::string> conditions;
        ScopedLogCapture capture([&](const LogRecord& record) {
            for (const auto& [name, value] : record.fields) {
                if (name == "condition")
                    conditions.push_back(value);
            }
        });
        auto lease = fixture.lease();
        startAndWait(*lease);
        EXPECT_EQ(lease->state().phase, Phase::failed);
        EXPECT_EQ(gateError(&Lease::requireMutationOwnership, *lease), Kind::unavailable);
        EXPECT_EQ(conditions, std::vector<std::string> { testCase.condition });
        const std::filesystem::path named[] = { fixture.lockFile(), fixture.storageRoot(), fixture.dataHome };
        const auto failure = lease->acquisitionFailure();
        ASSERT_TRUE(failure && failure->refusal());
        EXPECT_EQ(*failure->refusal(),
            (Lease::LeaseError::Refusal { named[static_cast<int>(testCase.entry)], testCase.reason, testCase.entry == Entry::lockFile }));
        EXPECT_EQ(failure->message(), Lease::LeaseError(Kind::unavailable).message());
        if (before) {
            EXPECT_EQ(modeOf(fixture.lockFile()), *before);
            EXPECT_EQ(test::readFile(fixture.lockFile()), content);
        }
    }
}

TEST(SharedRecoveryProcessLease, AStorageFolderOutsideTheTrustedBasesIsRefused)
{
    LeaseFixture fixture;
    auto outside = fixture.folder / "elsewhere" / "Kestrovane";
    Lease lease(outside, Lease::sharedLockFilename);
    bool recovered = false;
    startAndWait(lease, [&] { recovered = true; });
    EXPECT_EQ(lease.state().phase, Phase::failed);
    EXPECT_FALSE(recovered);
    EXPECT_FALSE(std::filesystem::exists(outside));
    // Refused before the recovery could run, naming no entry to the user.
    const auto failure = lease.acquisitionFailure();
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->refusal());
    EXPECT_EQ(failure->explanation(), Lease::LeaseError(Kind::unavailable).message());
}

TEST(SharedRecoveryProcessLease, TheOwnerTightensItsOwnPermissionBits)
{
    LeaseFixture fixture;
    fixture.prepare(0750, 0644);
    auto lease = fixture.lease();
    startAndWait(*lease);
    EXPECT_EQ(lease->state().phase, Phase::ready);
    EXPECT_EQ(modeOf(fixture.storageRoot()), 0700u);
    EXPECT_EQ(modeOf(fixture.lockFile()), 0600u);
}

TEST(SharedRecoveryProcessLease, AReplacedStorageFolderFailsTheNextGateForGood)
{
    LeaseFixture fixture;
    auto lease = fixture.lease();
    startAndWait(*lease);
    ASSERT_EQ(lease->state().phase, Phase::ready);
    EXPECT_NO_THROW(lease->requireReadyForNewOperation());

    std::filesystem::rename(fixture.storageRoot(), fixture.dataHome / "moved-away");
    std::filesystem::create_directory(fixture.storageRoot());
    ::chmod(fixture.storageRoot().c_str(), 0700);
    std::filesystem::rename(fixture.dataHome / "moved-away" / Lease::sharedLockFilename, fixture.lockFile());

    EXPECT_EQ(gateError(&Lease::requireReadyForNewOperation, *lease), Kind::unavailable);
    EXPECT_EQ(lease->state().phase, Phase::failed);
    // Putting things back does not revive it: only a relaunch does.
    std::filesystem::remove(fixture.lockFile());
    std::filesystem::remove(fixture.storageRoot());
    std::filesystem::rename(fixture.dataHome / "moved-away", fixture.storageRoot());
    EXPECT_EQ(gateError(&Lease::requireMutationOwnership, *lease), Kind::unavailable);
}

TEST(SharedRecoveryProcessLease, AReplacedLockFileFailsTheNextGate)
{
    LeaseFixture fixture;
    auto lease = fixture.lease();
    startAndWait(*lease);
    ASSERT_EQ(lease->state().phase, Phase::ready);
    std::filesystem::remove(fixture.lockFile());
    test::writeFile(fixture.lockFile(), "");
    ::chmod(fixture.lockFile().c_str(), 0600);
    EXPECT_EQ(gateError(&Lease::requireMutationOwnership, *lease), Kind::unavailable);
}

TEST(SharedRecoveryProcessLease, AFailedRecoveryKeepsTheLockSoOtherCopiesKeepWaiting)
{
    LeaseFixture fixture;
    auto lease = fixture.lease();
    startAndWait(*lease, [] { throw std::runtime_error("the sweep failed"); });
    EXPECT_EQ(lease->state().phase, Phase::failed);
    // The recovery ran: its own failure is what it reports, not the lease's.
    EXPECT_FALSE(lease->acquisitionFailure());
    EXPECT_EQ(gateError(&Lease::requireReadyForNewOperation, *lease), Kind::unavailable);
    EXPECT_FALSE(test::anotherProcessCanLock(fixture.lockFile()));
}

TEST(SharedRecoveryProcessLease, WaitsForAnotherCopyAndNamesIt)
{
    LeaseFixture fixture;
    fixture.prepare();
    LockHoldingChild other(fixture.lockFile(), "\npid=" + std::to_string(0) + "\n");
    {
        // A record that names nobody leaves the owner unknown.
        auto lease = fixture.lease();
        lease->start([] {});
        waitForPhase(*lease, Phase::waiting);
        EXPECT_EQ(lease->state(), (Lease::State { Phase::waiting, std::nullopt }));
        other.letGo();
        lease->startupTask()->wait();
        EXPECT_EQ(lease->state().phase, Phase::ready);
    }

    LockHoldingChild named(fixture.lockFile(), "pid=4242\nchannel=Kestrovane\n");
    auto lease = fixture.lease();
    bool recovered = false;
    lease->start([&] { recovered = true; });
    waitForPhase(*lease, Phase::waiting);
    EXPECT_EQ(lease->state(), (Lease::State { Phase::waiting, 4242 }));
    EXPECT_EQ(lease->ownerPIDHint(), 4242);
    try {
        lease->requireMutationOwnership();
        FAIL() << "a lease that waits must refuse";
    } catch (const Lease::LeaseError& error) {
        EXPECT_EQ(error, Lease::LeaseError(Kind::ownedByAnotherProcess, 4242));
    }
    EXPECT_EQ(gateError(&Lease::requireReadyForNewOperation, *lease), Kind::ownedByAnotherProcess);
    EXPECT_FALSE(recovered);

    named.letGo();
    lease->startupTask()->wait();
    EXPECT_TRUE(recovered);
    EXPECT_EQ(lease->state().phase, Phase::ready);
    EXPECT_EQ(lease->ownerPIDHint(), ::getpid());
}

TEST(SharedRecoveryProcessLease, ADataHomeReachedThroughASymbolicLinkStillWorks)
{
    test::TemporaryDirectory folder { test::privateFixtureBase() };
    std::filesystem::create_directories(folder / "dotfiles" / "share");
    std::filesystem::create_directory_symlink(folder / "dotfiles", folder / ".local");
    Paths::ScopedOverrides overrides({ .home = folder.path(), .temporaryDirectory = folder / "tmp" });

    Lease lease(RecordingStorageNamespace::currentApplicationSupportDirectoryURL(), Lease::sharedLockFilename);
    startAndWait(lease);
    EXPECT_EQ(lease.state().phase, Phase::ready);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "dotfiles" / "share" / "Kestrovane" / Lease::sharedLockFilename));
}

TEST(SharedRecoveryProcessLease, OnAFreshAccountTheSupportFolderAndTheFoldersAboveItArePrivate)
{
    test::TemporaryDirectory folder { test::privateFixtureBase() };
    auto dataHome = folder / "fresh" / "share";
    Paths::ScopedOverrides overrides({ .home = folder.path(), .dataHome = dataHome, .temporaryDirectory = folder / "tmp" });
    test::ScopedUmask umask(022);

    RecordingStorageNamespace::ensureApplicationSupportBase();
    Lease lease(RecordingStorageNamespace::currentApplicationSupportDirectoryURL(), Lease::sharedLockFilename);
    startAndWait(lease);

    EXPECT_EQ(lease.state().phase, Phase::ready);
    for (const auto& path : { folder / "fresh", dataHome, dataHome / "Kestrovane" }) {
        SCOPED_TRACE(path.native());
        EXPECT_EQ(modeOf(path), 0700u);
    }
}

// /tmp above the support folder is a safe ancestor; a folder open to all without the sticky bit is not,
// and nothing is made in it.
TEST(SharedRecoveryProcessLease, AStickyFolderOfRootAboveTheStorageIsSafeAndAnOpenOneIsNot)
{
    if (!test::temporaryFolderIsStickyOfRoot())
        GTEST_SKIP() << "/tmp is not a sticky folder of root here";
    struct Case {
        const char* name;
        mode_t aboveMode;
        Phase phase;
        std::vector<std::string> conditions;
    };
    const Case cases[] = {
        { "below /tmp", 0700, Phase::ready, {} },
        { "below a folder open to all without the sticky bit", 0777, Phase::failed, { "writable by others" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::TemporaryDirectory folder { "/tmp" };
        const auto above = folder / "above";
        const auto dataHome = above / "data";
        std::filesystem::create_directories(dataHome);
        ::chmod(dataHome.c_str(), 0700);
        ::chmod(above.c_str(), testCase.aboveMode);
        Paths::ScopedOverrides overrides({ .home = folder / "home", .dataHome = dataHome, .temporaryDirectory = folder / "tmp",
            .cacheHome = folder / "cache" });
        std::vector<std::string> conditions;
        ScopedLogCapture capture([&](const LogRecord& record) {
            for (const auto& [name, value] : record.fields) {
                if (name == "condition")
                    conditions.push_back(value);
            }
        });

        Lease lease(RecordingStorageNamespace::currentApplicationSupportDirectoryURL(), Lease::sharedLockFilename);
        startAndWait(lease);
        EXPECT_EQ(lease.state().phase, testCase.phase);
        EXPECT_EQ(conditions, testCase.conditions);
        if (testCase.phase == Phase::failed) {
            EXPECT_TRUE(std::filesystem::is_empty(dataHome));
            const auto failure = lease.acquisitionFailure();
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->refusal(), (Lease::LeaseError::Refusal { above, Lease::LeaseError::Refusal::Reason::writableByOthers, false }));
            try {
                lease.requireMutationOwnership();
                ADD_FAILURE() << "the gate passed";
            } catch (const Lease::LeaseError& error) {
                EXPECT_EQ(error.message(),
                    "Kestrovane couldn\u2019t safely access its recovery storage. Quit other copies of Kestrovane, then reopen the app.");
            }
        }
    }
}

// A user with umask 002 makes folders writable by a group only that user is in: they are the user's
// own. A folder of a group shared with others is not.
TEST(SharedRecoveryProcessLease, AFolderOfTheUsersPrivateGroupPassesAndOneOfASharedGroupDoesNot)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "starting a child as another user needs root";
    if (!test::temporaryFolderIsStickyOfRoot())
        GTEST_SKIP() << "/tmp is not a sticky folder of root here";
    const auto account = privateGroupAccount();
    if (!account)
        GTEST_SKIP() << "no account with a private group";
    struct Case {
        const char* name;
        gid_t dataGroup;
        Phase phase;
    };
    const Case cases[] = {
        { "the user's private group", account->group, Phase::ready },
        { "a group shared with others", account->group + 100'000, Phase::failed },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::TemporaryDirectory folder { "/tmp" };
        const auto dataHome = folder / "data";
        std::filesystem::create_directory(dataHome);
        ASSERT_EQ(::chown(folder.path().c_str(), account->user, account->group), 0);
        ASSERT_EQ(::chown(dataHome.c_str(), account->user, testCase.dataGroup), 0);
        ASSERT_EQ(::chmod(dataHome.c_str(), 0770), 0);

        const auto end = test::runInChild([&] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(account->group) != 0 || ::setuid(account->user) != 0)
                throw std::runtime_error("could not become the account");
            ::umask(002);
            Paths::ScopedOverrides overrides({ .home = folder / "home", .dataHome = dataHome, .temporaryDirectory = folder / "tmp",
                .cacheHome = folder / "cache" });
            Lease lease(RecordingStorageNamespace::currentApplicationSupportDirectoryURL(), Lease::sharedLockFilename);
            startAndWait(lease);
            if (lease.state().phase != testCase.phase)
                throw std::runtime_error("the lease ended in another phase");
        });
        EXPECT_TRUE(end.finished()) << "signal " << end.signal << " exit " << end.exitCode;
        EXPECT_EQ(std::filesystem::is_empty(dataHome), testCase.phase == Phase::failed);
    }
}

}
