#include "platform/process/OwnedChild.h"
#include "platform/process/ProcessHandle.h"
#include "platform/process/ProcessTable.h"
#include "platform/process/tests/ChildEnd.h"

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include <chrono>
#include <thread>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace processTableTests {

using namespace kestrovane;

TEST(ProcessTable, DescribesThisProcess)
{
    auto ticks = ProcessTable::startTicks(::getpid());
    ASSERT_TRUE(ticks);
    EXPECT_EQ(ProcessTable::launchDate(::getpid()), static_cast<double>(*ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK)));
    // Two reads give the very same value: the hand-off compares it exactly.
    EXPECT_EQ(ProcessTable::launchDate(::getpid()), ProcessTable::launchDate(::getpid()));

    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    EXPECT_EQ(ProcessTable::executablePath(::getpid()), std::string(self));
    EXPECT_FALSE(ProcessTable::hasEnded(::getpid()));
}

TEST(ProcessTable, AChildStartedNowStartedNowOnTheWallClock)
{
    const auto wallClock = [] {
        timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    };
    const double before = wallClock();
    auto child = OwnedChild::spawn("/usr/bin/sleep", { "30" });
    const double after = wallClock();
    const auto start = ProcessTable::wallClockStart(child->pid());
    const auto boot = ProcessTable::bootTime();
    child->terminate();
    test::waitForEnd(*child);
    child->isTerminated();
    ASSERT_TRUE(start);
    ASSERT_TRUE(boot);
    // The boot time is whole seconds and the start whole clock ticks: neither is more than that off.
    EXPECT_GE(*start, before - 2);
    EXPECT_LE(*start, after + 2);
    EXPECT_LT(*boot, before);
}

TEST(ProcessTable, AZombieHasEndedAndAReapedProcessIsGone)
{
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(0);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    siginfo_t info {};
    // WNOWAIT leaves the child a zombie.
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_TRUE(ProcessTable::hasEnded(child));
    EXPECT_GE(ProcessTable::startTicks(child).value_or(0), ProcessTable::startTicks(::getpid()).value());
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    EXPECT_TRUE(ProcessTable::hasEnded(child));
    EXPECT_FALSE(ProcessTable::startTicks(child));
    EXPECT_FALSE(ProcessTable::executablePath(child));
}

TEST(ProcessTable, ANumberThatNamesNoProcessGivesNothing)
{
    for (pid_t pid : { 0, -1, -::getpid() }) {
        SCOPED_TRACE(pid);
        EXPECT_FALSE(ProcessTable::startTicks(pid));
        EXPECT_FALSE(ProcessTable::launchDate(pid));
        EXPECT_FALSE(ProcessTable::wallClockStart(pid));
        EXPECT_FALSE(ProcessTable::executablePath(pid));
        EXPECT_TRUE(ProcessTable::hasEnded(pid));
    }
}

namespace {

// A forked child that names itself, says so on a pipe and waits until the pipe is closed.
struct NamedChild {
    pid_t pid = -1;
    int control = -1;

    // users: the real and effective user the child takes (by setresuid) before it says it is ready.
    explicit NamedChild(const char* name, std::optional<ProcessHandle::Users> users = std::nullopt)
    {
        int ready[2], hold[2];
        if (::pipe(ready) != 0 || ::pipe(hold) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            ::close(hold[1]);
            ::prctl(PR_SET_NAME, name);
            if (users && ::setresuid(users->real, users->effective, users->effective) != 0)
                ::_exit(1);
            char byte = 1;
            (void)!::write(ready[1], &byte, 1);
            (void)!::read(hold[0], &byte, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        char byte = 0;
        (void)!::read(ready[0], &byte, 1);
        ::close(ready[0]);
        control = hold[1];
    }
    ~NamedChild()
    {
        ::close(control);
        if (pid > 0)
            ::waitpid(pid, nullptr, 0);
    }
};

}

TEST(ProcessTable, FactsOfARunningProcessComeFromItsOwnFolder)
{
    auto facts = ProcessTable::system().facts(::getpid());
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->pid, ::getpid());
    EXPECT_EQ(facts->parentPID, ::getppid());
    EXPECT_EQ(facts->realUserID, ::getuid());
    EXPECT_EQ(facts->effectiveUserID, ::geteuid());
    EXPECT_EQ(facts->executableLink, ProcessTable::executablePath(::getpid()));
    struct stat program {};
    ASSERT_EQ(::stat("/proc/self/exe", &program), 0);
    ASSERT_TRUE(facts->executable);
    EXPECT_EQ(facts->executable->owner, program.st_uid);
    EXPECT_EQ(facts->executable->device, program.st_dev);
    EXPECT_EQ(facts->executable->inode, program.st_ino);
    EXPECT_EQ(facts->executableError, 0);
    ASSERT_FALSE(facts->arguments.empty());
    EXPECT_EQ(facts->arguments.front(), ::program_invocation_name);
    const auto rate = static_cast<std::uint64_t>(::sysconf(_SC_CLK_TCK));
    const auto ticks = *ProcessTable::startTicks(::getpid());
    EXPECT_EQ(facts->startSeconds, ticks / rate);
    EXPECT_EQ(facts->startMicroseconds, ticks % rate * 1'000'000 / rate);
    // Nothing in them is recomputed per read.
    EXPECT_EQ(ProcessTable::system().facts(::getpid()), facts);
    auto self = ProcessHandle::self();
    ASSERT_TRUE(self);
    EXPECT_EQ(ProcessTable::system().facts(*self), facts);

    // A command name holding spaces and parentheses does not shift the fields after it.
    NamedChild child("a) b (c) ");
    ASSERT_GT(child.pid, 0);
    auto named = ProcessTable::system().facts(child.pid);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->commandName, "a) b (c) ");
    EXPECT_EQ(named->parentPID, ::getpid());
}

TEST(ProcessTable, TheIdentityOfAProcessIsWhatItsFactsNameItBy)
{
    NamedChild child("identity (x) ");
    ASSERT_GT(child.pid, 0);
    auto pinned = ProcessHandle::open(child.pid);
    ASSERT_TRUE(pinned);
    struct Read {
        const char* name;
        std::optional<ProcessFacts> facts;
        std::optional<ProcessFacts> identity;
    };
    auto pinnedByTable = ProcessTable::system().pinnedFacts(child.pid);
    ASSERT_TRUE(pinnedByTable);
    ASSERT_TRUE(pinnedByTable->process);
    EXPECT_EQ(pinnedByTable->process->pid(), child.pid);
    const std::vector<Read> reads {
        { "by number", ProcessTable::system().facts(child.pid), ProcessTable::system().identityFacts(child.pid) },
        { "pinned", ProcessTable::system().facts(*pinned), ProcessTable::system().identityFacts(*pinned) },
        { "pinned by the table, read again through its pin", pinnedByTable->facts, ProcessTable::system().identityFactsAgain(*pinnedByTable) },
    };
    for (const auto& read : reads) {
        SCOPED_TRACE(read.name);
        ASSERT_TRUE(read.facts);
        ASSERT_TRUE(read.identity);
        EXPECT_EQ(read.identity->pid, child.pid);
        EXPECT_EQ(read.identity->parentPID, read.facts->parentPID);
        EXPECT_EQ(read.identity->startSeconds, read.facts->startSeconds);
        EXPECT_EQ(read.identity->startMicroseconds, read.facts->startMicroseconds);
        EXPECT_EQ(read.identity->realUserID, read.facts->realUserID);
        EXPECT_EQ(read.identity->effectiveUserID, read.facts->effectiveUserID);
        ASSERT_TRUE(read.identity->executableLink);
        EXPECT_EQ(read.identity->executableLink, read.facts->executableLink);
        // The link names the process: its command name, command line and running file are not read.
        EXPECT_TRUE(read.identity->commandName.empty());
        EXPECT_TRUE(read.identity->arguments.empty());
        EXPECT_FALSE(read.identity->executable);
        EXPECT_FALSE(read.facts->arguments.empty());
    }
}

TEST(ProcessTable, AProcessRunsAsTheUsersItsStatusNames)
{
    struct Case {
        const char* name;
        std::optional<ProcessHandle::Users> users;
    };
    // Real and effective users apart tell the two fields apart; only root can give a child both.
    const std::vector<Case> cases {
        { "this user's", std::nullopt },
        { "real and effective apart", ProcessHandle::Users { .real = 4123, .effective = 5234 } },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        if (row.users && ::geteuid() != 0)
            continue;
        NamedChild child("users", row.users);
        ASSERT_GT(child.pid, 0);
        const auto expected = row.users.value_or(ProcessHandle::Users { .real = ::getuid(), .effective = ::geteuid() });
        const auto folder = "/proc/" + std::to_string(child.pid);
        std::ifstream statFile(folder + "/stat"), statusFile(folder + "/status");
        const std::string stat((std::istreambuf_iterator<char>(statFile)), {}), status((std::istreambuf_iterator<char>(statusFile)), {});
        auto parsed = ProcessTable::parse(child.pid, stat, status);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->realUserID, expected.real);
        EXPECT_EQ(parsed->effectiveUserID, expected.effective);
        auto pinned = ProcessHandle::open(child.pid);
        ASSERT_TRUE(pinned);
        // Asked of the pidfd where the kernel answers so; its answer is the status text's.
        if (auto users = pinned->users()) {
            EXPECT_EQ(*users, expected);
        }
        for (const auto& read : { ProcessTable::system().facts(child.pid), ProcessTable::system().identityFacts(child.pid),
                 ProcessTable::system().facts(*pinned), ProcessTable::system().identityFacts(*pinned) }) {
            ASSERT_TRUE(read);
            EXPECT_EQ(read->realUserID, expected.real);
            EXPECT_EQ(read->effectiveUserID, expected.effective);
            EXPECT_EQ(read->parentPID, parsed->parentPID);
            EXPECT_EQ(read->startSeconds, parsed->startSeconds);
            EXPECT_EQ(read->startMicroseconds, parsed->startMicroseconds);
        }
    }
}

TEST(ProcessTable, AProcessThatHasEndedHasNoFacts)
{
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(0);
    auto pinned = ProcessHandle::open(child);
    auto pinnedByTable = ProcessTable::system().pinnedFacts(child);
    siginfo_t info {};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(ProcessTable::system().facts(child)); // a zombie
    EXPECT_FALSE(ProcessTable::system().pinnedFacts(child));
    if (pinnedByTable) {
        EXPECT_FALSE(ProcessTable::system().identityFactsAgain(*pinnedByTable));
    }
    EXPECT_FALSE(ProcessTable::system().identityFacts(child));
    if (pinned) {
        EXPECT_FALSE(ProcessTable::system().facts(*pinned));
        EXPECT_FALSE(ProcessTable::system().identityFacts(*pinned));
    }
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    EXPECT_FALSE(ProcessTable::system().facts(child));
    EXPECT_FALSE(ProcessTable::system().identityFacts(child));
    // Reaped, its number free for another process: the table's pin still reads nothing.
    if (pinnedByTable) {
        EXPECT_FALSE(ProcessTable::system().identityFactsAgain(*pinnedByTable));
    }
    EXPECT_FALSE(ProcessTable::system().facts(0));
    EXPECT_FALSE(ProcessTable::system().identityFacts(0));
}

TEST(ProcessTable, TextThatDoesNotReadAsTheKernelWritesItGivesNothing)
{
    const std::string status = "Name:\tsh\nUid:\t1000\t1001\t1001\t1001\nGid:\t0\t0\t0\t0\n";
    auto good = ProcessTable::parse(7, "7 (sh) S 5 5 5 0 -1 4194560 0 0 0 0 0 0 0 0 20 0 1 0 250 0 0\n", status);
    ASSERT_TRUE(good);
    EXPECT_EQ(good->parentPID, 5);
    EXPECT_EQ(good->realUserID, 1000u);
    EXPECT_EQ(good->effectiveUserID, 1001u);
    const auto rate = static_cast<std::uint64_t>(::sysconf(_SC_CLK_TCK));
    EXPECT_EQ(good->startSeconds, 250 / rate);
    EXPECT_EQ(good->startMicroseconds, 250 % rate * 1'000'000 / rate);

    struct Case {
        const char* name;
        std::string stat;
        std::string status;
    };
    const std::vector<Case> cases {
        { "no closing parenthesis", "7 (sh S 5 5 5 0 -1 4194560 0 0 0 0 0 0 0 0 20 0 1 0 250 0 0\n", status },
        { "fields missing", "7 (sh) S 5 5 5 0\n", status },
        { "a zombie", "7 (sh) Z 5 5 5 0 -1 4194560 0 0 0 0 0 0 0 0 20 0 1 0 250 0 0\n", status },
        { "a negative parent", "7 (sh) S -5 5 5 0 -1 4194560 0 0 0 0 0 0 0 0 20 0 1 0 250 0 0\n", status },
        { "a start time too large", "7 (sh) S 5 5 5 0 -1 4194560 0 0 0 0 0 0 0 0 20 0 1 0 99999999999999999999999 0 0\n", status },
        { "a parent too large", "7 (sh) S 99999999999 5 5 0 -1 4194560 0 0 0 0 0 0 0 0 20 0 1 0 250 0 0\n", status },
        { "no Uid line", "7 (sh) S 5 5 5 0 -1 4194560 0 0 0 0 0 0 0 0 20 0 1 0 250 0 0\n", "Name:\tsh\nGid:\t0\t0\t0\t0\n" },
        { "one user only", "7 (sh) S 5 5 5 0 -1 4194560 0 0 0 0 0 0 0 0 20 0 1 0 250 0 0\n", "Uid:\t1000\n" },
        { "a user that is no number", "7 (sh) S 5 5 5 0 -1 4194560 0 0 0 0 0 0 0 0 20 0 1 0 250 0 0\n", "Uid:\t1000\tx\t0\t0\n" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_FALSE(ProcessTable::parse(7, test.stat, test.status));
    }
    // The last ")" ends the name, however many the name holds.
    auto tricky = ProcessTable::parse(7, "7 (a) b (c) ) S 5 5 5 0 -1 4194560 0 0 0 0 0 0 0 0 20 0 1 0 250 0 0\n", status);
    ASSERT_TRUE(tricky);
    EXPECT_EQ(tricky->parentPID, 5);
}

TEST(ProcessTable, AVeryLongCommandLineIsCutNotRefused)
{
    // The shell keeps running with the long argument as its $0; sleep itself would refuse it and end
    // before it could be read. Two commands keep the shell from replacing itself with sleep.
    auto child = OwnedChild::spawn("/bin/sh", { "-c", "sleep 30; :", std::string(20'000, 'x') });
    // The spawn returns as soon as the child has left our memory, a moment before the kernel has
    // laid out its new arguments; until then they read as empty.
    auto facts = ProcessTable::system().facts(child->pid());
    for (int attempt = 0; attempt < 5'000 && facts && facts->arguments.empty(); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        facts = ProcessTable::system().facts(child->pid());
    }
    ASSERT_TRUE(facts);
    ASSERT_EQ(facts->arguments.size(), 4u);
    EXPECT_EQ(facts->arguments[2], "sleep 30; :");
    EXPECT_LT(facts->arguments[3].size(), 20'000u);
    child->terminate();
    pollfd watch { .fd = child->pidfd(), .events = POLLIN, .revents = 0 };
    ASSERT_EQ(::poll(&watch, 1, 30'000), 1);
    child->isTerminated();
}

}
