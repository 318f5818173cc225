#include "platform/fs/TrustedPath.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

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
