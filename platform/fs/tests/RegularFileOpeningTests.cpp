#include "platform/fs/RegularFileOpening.h"

#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace regularFileOpeningTests {

using namespace kestrovane;

TEST(RegularFileOpeningTests, OpensARegularFileBlockingWithItsStatus)
{
    test::TemporaryDirectory folder;
    auto file = folder.write("audio.wav", "four");
    for (int mode : { O_RDONLY, O_RDWR }) {
        auto opened = openRegularFile(file, mode);
        EXPECT_EQ(opened.status.st_size, 4);
        const int flags = ::fcntl(opened.descriptor.get(), F_GETFL);
        EXPECT_EQ(flags & O_NONBLOCK, 0);
        EXPECT_EQ(flags & O_ACCMODE, mode);
        EXPECT_NE(::fcntl(opened.descriptor.get(), F_GETFD) & FD_CLOEXEC, 0);
    }
}

TEST(RegularFileOpeningTests, RefusesWhatIsNoRegularFileWithoutWaiting)
{
    using Kind = RegularFileOpeningError::Kind;
    test::TemporaryDirectory folder;
    auto file = folder.write("audio.wav", "four");
    std::filesystem::create_symlink(file, folder / "link.wav");
    ASSERT_EQ(::mkfifo((folder / "pipe.wav").c_str(), 0600), 0);
    std::filesystem::create_directory(folder / "folder.wav");
    struct Case {
        const char* name;
        std::filesystem::path path;
        Kind kind;
    };
    const Case cases[] = {
        { "missing", folder / "missing.wav", Kind::cannotOpen },
        { "symbolic link to a file", folder / "link.wav", Kind::cannotOpen },
        // Without a writer a blocking open of a FIFO would never return.
        { "FIFO", folder / "pipe.wav", Kind::notRegularFile },
        { "folder", folder / "folder.wav", Kind::notRegularFile },
        { "device", "/dev/null", Kind::notRegularFile },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        std::optional<Kind> refused;
        try {
            openRegularFile(entry.path, O_RDONLY);
        } catch (const RegularFileOpeningError& error) {
            refused = error.kind();
        }
        EXPECT_EQ(refused, entry.kind);
    }
}

}
