#include "app/editor/look/appearance/CustomBackgroundImport.h"
#include "platform/fs/FileSystem.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace kestrovane::CustomBackgroundImportTests {

namespace fs = std::filesystem;

std::string contents(const fs::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    std::stringstream bytes;
    bytes << stream.rdbuf();
    return bytes.str();
}

void write(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    if (fs::exists(folder)) {
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
    }
    return names;
}

// A file system whose chosen call fails with the chosen errno.
class FailingFileSystem final : public FileSystem {
public:
    FileCall failing;
    int error;
    FailingFileSystem(FileCall call, int errorNumber)
        : failing(call)
        , error(errorNumber)
    {
    }

protected:
    int injectedError(FileCall call, std::string_view name) override
    {
        // The copy's own calls: the temporary by name, the flush of the first descriptor flushed.
        const bool copys = call == FileCall::sync || name.find("partial") != std::string_view::npos;
        return call == failing && copys ? error : FileSystem::injectedError(call, name);
    }
};

struct Import {
    test::TemporaryDirectory root;
    fs::path support = root / "support";
    fs::path source = root / "Holiday Photo.heic";
    std::string bytes = std::string("\x00\x01picture bytes\xff", 16);

    Import()
    {
        fs::create_directories(support);
        write(source, bytes);
    }
    fs::path folder() const { return support / CustomBackgroundImport::folderName; }
};

TEST(CustomBackgroundImportTest, APickedPictureIsCopiedUnderANewUuidWithItsExtension)
{
    Import fixture;
    const auto copy = CustomBackgroundImport::copy(fixture.source, fixture.support, FileSystem::real());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->parent_path(), fixture.folder()) << "the folder is made";
    EXPECT_TRUE(std::regex_match(copy->filename().string(), std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.heic")))
        << copy->filename();
    EXPECT_EQ(contents(*copy), fixture.bytes);
    EXPECT_EQ(contents(fixture.source), fixture.bytes) << "the original stays";
    EXPECT_EQ(namesIn(fixture.folder()).size(), 1u) << "no temporary left";

    const auto second = CustomBackgroundImport::copy(fixture.source, fixture.support, FileSystem::real());
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *copy) << "a second import is a file of its own";
    EXPECT_EQ(namesIn(fixture.folder()).size(), 2u);
}

TEST(CustomBackgroundImportTest, AFileWithoutAnExtensionGetsTheBareUuid)
{
    Import fixture;
    const fs::path bare = fixture.root / "picture";
    write(bare, "bytes");
    const auto copy = CustomBackgroundImport::copy(bare, fixture.support, FileSystem::real());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(std::regex_match(copy->filename().string(), std::regex("[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}"))) << copy->filename();
    EXPECT_EQ(contents(*copy), "bytes");
}

TEST(CustomBackgroundImportTest, AFolderThatIsALinkIsNotWrittenThrough)
{
    Import fixture;
    const fs::path elsewhere = fixture.root / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directory_symlink(elsewhere, fixture.folder());
    EXPECT_EQ(CustomBackgroundImport::copy(fixture.source, fixture.support, FileSystem::real()), std::nullopt);
    EXPECT_TRUE(namesIn(elsewhere).empty());
    // Nor a support folder given as a link.
    fs::remove(fixture.folder());
    const fs::path linkedSupport = fixture.root / "linked";
    fs::create_directory_symlink(fixture.support, linkedSupport);
    EXPECT_EQ(CustomBackgroundImport::copy(fixture.source, linkedSupport, FileSystem::real()), std::nullopt);
    EXPECT_FALSE(fs::exists(fixture.folder()));
}

TEST(CustomBackgroundImportTest, AFailedCopyLeavesNothingBehind)
{
    const struct {
        FileCall call;
        int error;
    } cases[] = { { FileCall::open, EACCES }, { FileCall::sync, EIO }, { FileCall::renameNoReplace, EEXIST } };
    for (const auto& entry : cases) {
        Import fixture;
        FailingFileSystem files(entry.call, entry.error);
        EXPECT_EQ(CustomBackgroundImport::copy(fixture.source, fixture.support, files), std::nullopt) << int(entry.call);
        EXPECT_TRUE(namesIn(fixture.folder()).empty()) << int(entry.call);
        EXPECT_EQ(contents(fixture.source), fixture.bytes);
    }
}

TEST(CustomBackgroundImportTest, ASourceThatIsNoReadableFileGivesNoCopy)
{
    Import fixture;
    fs::create_directories(fixture.root / "a folder.png");
    EXPECT_EQ(CustomBackgroundImport::copy(fixture.root / "a folder.png", fixture.support, FileSystem::real()), std::nullopt);
    EXPECT_EQ(CustomBackgroundImport::copy(fixture.root / "missing.png", fixture.support, FileSystem::real()), std::nullopt);
    EXPECT_EQ(CustomBackgroundImport::copy(fixture.source, fixture.root / "no support", FileSystem::real()), std::nullopt);
    EXPECT_TRUE(namesIn(fixture.folder()).empty());
}

}
