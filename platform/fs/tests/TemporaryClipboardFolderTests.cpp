#include "platform/fs/TemporaryClipboardFolder.h"

#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "tests/support/TemporaryDirectory.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace temporaryClipboardFolderTests {

using namespace kestrovane;
using kestrovane::test::TemporaryDirectory;

namespace {

FileTime at(std::int64_t seconds)
{
    return { seconds, 0 };
}

void writeFileModifiedAt(const std::filesystem::path& file, std::int64_t seconds)
{
    std::ofstream(file) << "x";
    const timespec times[2] = { { seconds, 0 }, { seconds, 0 } };
    ::utimensat(AT_FDCWD, file.c_str(), times, 0);
}

std::vector<std::string> names(const std::filesystem::path& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

}

TEST(TemporaryClipboardFolder, BothLevelsAreMadePrivateAndOpenedAgain)
{
    TemporaryDirectory root;
    auto opened = TemporaryClipboardFolder::open(FileSystem::real(), root.path());

    EXPECT_EQ(opened.path, root / "KestrovaneClipboard" / TemporaryClipboardFolder::processNamespace());
    for (const auto& folder : { root / "KestrovaneClipboard", opened.path }) {
        struct stat status {};
        ASSERT_EQ(::stat(folder.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0700u);
    }
    EXPECT_NO_THROW(TemporaryClipboardFolder::open(FileSystem::real(), root.path()));
}

TEST(TemporaryClipboardFolder, AFolderThatIsNotPrivateIsRefused)
{
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> arrange;
    };
    const std::vector<Case> cases {
        { "a link", [](const std::filesystem::path& shared) {
             std::filesystem::create_directory(shared.parent_path() / "elsewhere");
             std::filesystem::create_directory_symlink(shared.parent_path() / "elsewhere", shared);
         } },
        { "a file", [](const std::filesystem::path& shared) { std::ofstream(shared) << "x"; } },
        { "readable by others", [](const std::filesystem::path& shared) {
             std::filesystem::create_directory(shared);
             ::chmod(shared.c_str(), 0755);
         } },
        { "a process folder readable by its group", [](const std::filesystem::path& shared) {
             std::filesystem::create_directory(shared);
             ::chmod(shared.c_str(), 0700);
             const auto own = shared / TemporaryClipboardFolder::processNamespace();
             std::filesystem::create_directory(own);
             ::chmod(own.c_str(), 0750);
         } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TemporaryDirectory root;
        testCase.arrange(root / "KestrovaneClipboard");
        EXPECT_THROW(TemporaryClipboardFolder::open(FileSystem::real(), root.path()), PosixError);
    }
}

TEST(TemporaryClipboardFolder, PruningRemovesOldFilesThenTheOldestOverTheCount)
{
    TemporaryDirectory root;
    auto opened = TemporaryClipboardFolder::open(FileSystem::real(), root.path());
    const std::int64_t now = 1'000'000;
    writeFileModifiedAt(opened.path / "old", now - 100);
    writeFileModifiedAt(opened.path / ".hidden", now - 100);
    for (int index = 0; index < 5; ++index)
        writeFileModifiedAt(opened.path / ("new " + std::to_string(index)), now - 50 + index);
    std::filesystem::create_directory(opened.path / "sub");

    TemporaryClipboardFolder::prune(FileSystem::real(), opened.descriptor.get(), at(now), 60, 3);

    EXPECT_EQ(names(opened.path), (std::vector<std::string> { ".hidden", "new 2", "new 3", "new 4", "sub" }));
}

}
