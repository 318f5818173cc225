#include "platform/fs/NameCaseSensitivity.h"

#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <sys/statfs.h>

namespace nameCaseSensitivityTests {

using namespace kestrovane;

namespace {

// The test folders live on the machine's temporary file system; these are the kinds that keep letter
// case unless a folder is marked case-folding, which a fresh test folder never is.
bool keepsLetterCase(const std::filesystem::path& path)
{
    struct statfs volume {};
    if (::statfs(path.c_str(), &volume) != 0)
        return false;
    switch (static_cast<std::uint32_t>(volume.f_type)) {
    case 0xEF53:     // ext2, ext3, ext4
    case 0x01021994: // tmpfs
    case 0x9123683E: // btrfs
    case 0x58465342: // xfs
    case 0x794C7630: // overlayfs
        return true;
    default:
        return false;
    }
}

}

TEST(NameCaseSensitivity, FoldersAndFilesOnACaseKeepingFileSystemAreSensitive)
{
    test::TemporaryDirectory folder;
    if (!keepsLetterCase(folder.path()))
        GTEST_SKIP() << "the temporary folder is on a file system of unknown case behaviour";
    auto file = folder.write("Clip.mov", "x");
    struct Case {
        const char* name;
        std::filesystem::path path;
    };
    const Case cases[] = { { "folder", folder.path() }, { "file", file } };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(namesAreCaseSensitive(testCase.path), std::optional<bool>(true));
    }
}

TEST(NameCaseSensitivity, APathThatDoesNotExistHasNoAnswer)
{
    test::TemporaryDirectory folder;
    EXPECT_EQ(namesAreCaseSensitive(folder / "missing"), std::nullopt);
    EXPECT_EQ(namesAreCaseSensitive(folder / "missing" / "deeper"), std::nullopt);
}

}
