#include "platform/exec/ConcurrentSync.h"

#include "platform/fs/PosixError.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kestrovane::concurrentSyncTests {
namespace {

// Flushes nothing: records each descriptor it is asked to flush, and fails the chosen ones with
// their errno, as a flush the disk refused would.
class RecordingFlushes : public FileSystem {
public:
    RecordingFlushes(bool overlapping, std::map<int, int> failures)
        : m_overlapping(overlapping)
        , m_failures(std::move(failures))
    {
    }

    void sync(int fd) override
    {
        {
            const std::lock_guard hold(m_lock);
            m_flushed.push_back(fd);
        }
        if (auto failure = m_failures.find(fd); failure != m_failures.end())
            throw PosixError(failure->second, "flush", std::to_string(fd));
    }
    bool allowsOverlappingSyncs() const override { return m_overlapping; }

    std::vector<int> flushed()
    {
        const std::lock_guard hold(m_lock);
        return m_flushed;
    }

private:
    bool m_overlapping;
    std::map<int, int> m_failures;
    std::mutex m_lock;
    std::vector<int> m_flushed;
};

// The errno of the first failure thrown, or 0.
int errorOf(FileSystem& fileSystem, const std::vector<int>& descriptors)
{
    try {
        ConcurrentSync::syncAll(fileSystem, descriptors);
    } catch (const PosixError& error) {
        return error.errorNumber();
    }
    return 0;
}

TEST(ConcurrentSync, EveryDescriptorIsFlushedOnceAndTheFirstFailureInTheGivenOrderIsThrown)
{
    struct Case {
        std::string name;
        std::map<int, int> failures; // descriptor → errno
        int expectedError;
    };
    const std::vector<Case> cases {
        { "all succeed", {}, 0 },
        { "one fails in the middle", { { 13, EIO } }, EIO },
        { "the last fails", { { 19, ENOSPC } }, ENOSPC },
        { "two fail: the earlier one is reported", { { 17, ENOSPC }, { 12, EIO } }, EIO },
    };
    const std::vector<int> descriptors { 10, 11, 12, 13, 14, 15, 16, 17, 18, 19 };
    for (const auto& testCase : cases) {
        for (bool overlapping : { true, false }) {
            SCOPED_TRACE(testCase.name + (overlapping ? ", overlapping" : ", one after another"));
            RecordingFlushes fileSystem(overlapping, testCase.failures);
            EXPECT_EQ(errorOf(fileSystem, descriptors), testCase.expectedError);
            auto flushed = fileSystem.flushed();
            if (overlapping) {
                // Every flush runs to its end, whatever the others do.
                std::sort(flushed.begin(), flushed.end());
                EXPECT_EQ(flushed, descriptors);
            } else {
                // In order, up to the first failure.
                auto end = descriptors.end();
                if (!testCase.failures.empty())
                    end = std::find(descriptors.begin(), descriptors.end(), testCase.failures.begin()->first) + 1;
                EXPECT_EQ(flushed, std::vector<int>(descriptors.begin(), end));
            }
        }
    }
}

TEST(ConcurrentSync, AChildForkedAfterTheThreadsWereMadeFlushesOnItsOwnThread)
{
    const std::vector<int> descriptors { 10, 11, 12 };
    RecordingFlushes parent(true, {});
    ConcurrentSync::syncAll(parent, descriptors);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The flush threads are the parent's: waiting for them here would never end.
        RecordingFlushes inChild(true, { { 12, EIO } });
        _exit(errorOf(inChild, descriptors) == EIO && inChild.flushed() == descriptors ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(ConcurrentSync, TheRealFileSystemFlushesOpenFilesAndReportsABadDescriptor)
{
    test::TemporaryDirectory folder;
    std::vector<FileDescriptor> files;
    std::vector<int> descriptors;
    for (int index = 0; index < 5; ++index) {
        auto path = folder / ("f" + std::to_string(index));
        files.push_back(FileSystem::real().openAt(AT_FDCWD, path.native(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
        FileSystem::real().write(files.back().get(), "data");
        descriptors.push_back(files.back().get());
    }
    EXPECT_TRUE(FileSystem::real().allowsOverlappingSyncs());
    EXPECT_EQ(errorOf(FileSystem::real(), descriptors), 0);
    // A descriptor that names nothing, among open ones, fails the whole flush with its own error.
    descriptors.insert(descriptors.begin() + 2, -1);
    EXPECT_EQ(errorOf(FileSystem::real(), descriptors), EBADF);
}

}
}
