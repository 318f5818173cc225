#include "platform/process/OwnedChild.h"
#include "platform/process/ProcessHandle.h"
#include "platform/process/tests/ChildEnd.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace processHandleTests {

using namespace kestrovane;

namespace {

struct stat statusOf(int fd)
{
    struct stat status {};
    EXPECT_EQ(::fstat(fd, &status), 0);
    return status;
}

using test::waitForEnd;

// The state letter of a "stat" text: the field after the name's closing parenthesis.
char stateOf(const std::optional<std::string>& stat)
{
    if (!stat)
        return '\0';
    const auto end = stat->rfind(')');
    return end == std::string::npos || end + 2 >= stat->size() ? '\0' : (*stat)[end + 2];
}

// The fields after the name's closing parenthesis, and the text up to it.
std::pair<std::string, std::size_t> nameAndFieldCount(const std::string& stat)
{
    const auto end = stat.rfind(')');
    if (end == std::string::npos)
        return { stat, 0 };
    std::istringstream rest(stat.substr(end + 1));
    return { stat.substr(0, end + 1), static_cast<std::size_t>(std::distance(std::istream_iterator<std::string>(rest), std::istream_iterator<std::string>())) };
}

std::size_t openDescriptors()
{
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

}

TEST(ProcessHandle, ReadsTheFileARunningProcessExecutes)
{
    auto self = ProcessHandle::self();
    ASSERT_TRUE(self);
    EXPECT_EQ(self->pid(), ::getpid());
    EXPECT_FALSE(self->hasExited());
    auto executable = self->openExecutable();
    ASSERT_TRUE(executable);
    struct stat expected {};
    ASSERT_EQ(::stat("/proc/self/exe", &expected), 0);
    EXPECT_EQ(statusOf(executable.get()).st_ino, expected.st_ino);
    EXPECT_EQ(self->executableLinkText(), std::filesystem::read_symlink("/proc/self/exe").string());

    auto child = OwnedChild::spawn("/bin/sleep", { "30" });
    auto handle = ProcessHandle::open(child->pid());
    ASSERT_TRUE(handle);
    struct stat sleepFile {};
    ASSERT_EQ(::stat("/bin/sleep", &sleepFile), 0);
    auto running = handle->openExecutable();
    ASSERT_TRUE(running);
    EXPECT_EQ(statusOf(running.get()).st_ino, sleepFile.st_ino);
    EXPECT_EQ(statusOf(running.get()).st_dev, sleepFile.st_dev);
    child->terminate();
    waitForEnd(*child);
}

TEST(ProcessHandle, AnEndedProcessAnswersNothingThroughItsHandle)
{
    auto child = OwnedChild::spawn("/bin/sleep", { "30" });
    auto handle = ProcessHandle::open(child->pid());
    ASSERT_TRUE(handle);
    child->terminate();
    waitForEnd(*child);
    EXPECT_TRUE(handle->hasExited());
    ASSERT_TRUE(child->isTerminated());
    // Reaped: the pinned folder stays the old process's and reads nothing, whoever takes the number.
    EXPECT_FALSE(handle->openExecutable());
    EXPECT_FALSE(handle->executableLinkText());
    EXPECT_FALSE(ProcessHandle::open(child->pid()));
}

TEST(ProcessHandle, NoHandleForNumbersThatNameNoProcess)
{
    for (pid_t pid : { 0, -1, -42, 0x3fffffff }) {
        SCOPED_TRACE(pid);
        EXPECT_FALSE(ProcessHandle::open(pid));
    }
}

TEST(ProcessHandle, ARemovedProgramReadsAsDeleted)
{
    auto folder = std::filesystem::temp_directory_path() / ("kv-process-handle-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    auto program = folder / "sleeper";
    std::filesystem::copy_file("/bin/sleep", program, std::filesystem::copy_options::overwrite_existing);
    auto child = OwnedChild::spawn(program, { "30" });
    auto handle = ProcessHandle::open(child->pid());
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->executableLinkText(), program.string());
    std::filesystem::remove_all(folder);
    EXPECT_EQ(handle->executableLinkText(), program.string() + " (deleted)");
    child->terminate();
    waitForEnd(*child);
}

TEST(ProcessHandle, APinnedProcessIsReadThroughItsFolderUntilItEnds)
{
    auto child = OwnedChild::spawn("/bin/sleep", { "30" });
    FileDescriptor pidfd(static_cast<int>(::syscall(SYS_pidfd_open, child->pid(), 0)));
    auto handle = ProcessHandle::pin(child->pid(), std::move(pidfd));
    ASSERT_TRUE(handle);
    EXPECT_TRUE(handle->stillRuns());
    auto command = handle->readEntry("comm");
    EXPECT_EQ(command, "sleep\n");
    EXPECT_FALSE(handle->readEntry("comm", 3)); // longer than the limit
    EXPECT_EQ(handle->readEntryStart("comm", 3), "sle");
    EXPECT_FALSE(handle->readEntry("no-such-entry"));
    child->terminate();
    waitForEnd(*child);
    EXPECT_FALSE(handle->stillRuns());
    child->isTerminated();
    EXPECT_FALSE(handle->readEntry("comm"));
    EXPECT_FALSE(ProcessHandle::pin(child->pid(), FileDescriptor()));
}

// The stat entry stays open between reads: each read must still tell the process as it is at that
// moment, through a moved handle too, and nothing once the process is gone.
TEST(ProcessHandle, EachReadOfTheStatEntryTellsTheProcessAsItIsThen)
{
    const auto descriptorsBefore = openDescriptors();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    auto first = ProcessHandle::open(child);
    ASSERT_TRUE(first);
    auto read = [&](const ProcessHandle& handle) { return stateOf(handle.readStatEntry()); };
    const auto waitStopped = [&] {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
        ASSERT_TRUE(WIFSTOPPED(status));
    };
    std::optional<ProcessHandle> moved;
    struct Step {
        const char* what;
        std::function<void()> act;
        bool throughMoved;
        // The states the read may tell: a child just started runs or sleeps as it likes.
        std::string states;
    };
    const std::vector<Step> steps {
        { "started", [] {}, false, "RSD" },
        { "stopped", [&] { ASSERT_EQ(::kill(child, SIGSTOP), 0); waitStopped(); }, false, "T" },
        { "moved while stopped", [&] { moved.emplace(std::move(*first)); }, true, "T" },
        { "ended, not reaped", [&] { ASSERT_EQ(::kill(child, SIGKILL), 0); ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), nullptr, WEXITED | WNOWAIT), 0); }, true, "Z" },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        const auto state = read(step.throughMoved ? *moved : *first);
        EXPECT_NE(state, '\0');
        EXPECT_NE(step.states.find(state), std::string::npos) << state;
    }
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    EXPECT_FALSE(moved->readStatEntry()) << "a reaped process's entry reads nothing";
    // A handle whose entry was moved out holds nothing of it; replacing and dropping handles closes
    // every entry they opened.
    auto self = ProcessHandle::self();
    ASSERT_TRUE(self);
    EXPECT_EQ(read(*self), 'R');
    *moved = std::move(*self);
    EXPECT_EQ(read(*moved), 'R');
    first.reset();
    moved.reset();
    self.reset();
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
}

}

namespace processHandleTests {

TEST(ProcessHandle, TheStatEntryReadsWholeWhateverTheCommandNameHolds)
{
    const std::vector<const char*> names { "plain", "new\nline", "a) R 1 (b\n", "\n\n\n" };
    for (const auto* name : names) {
        SCOPED_TRACE(name);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::prctl(PR_SET_NAME, name);
            (void)!::write(ready[1], "x", 1);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        auto handle = ProcessHandle::open(child);
        ASSERT_TRUE(handle);
        // Read twice: the first read opens the entry, the second reads the entry kept open.
        for (int read = 0; read < 2; ++read) {
            const auto text = handle->readStatEntry();
            ASSERT_TRUE(text);
            std::ifstream file("/proc/" + std::to_string(child) + "/stat");
            const std::string whole((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            EXPECT_EQ(nameAndFieldCount(*text), nameAndFieldCount(whole));
            EXPECT_TRUE(text->ends_with('\n'));
        }
        ::kill(child, SIGKILL);
        ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    }
}

}
