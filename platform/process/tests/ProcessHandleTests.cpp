#include "platform/process/OwnedChild.h"
#include "platform/process/ProcessHandle.h"
#include "platform/process/tests/ChildEnd.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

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

}
