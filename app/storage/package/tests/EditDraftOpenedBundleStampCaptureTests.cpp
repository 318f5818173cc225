#include "app/storage/package/EditDraftOpenedBundleStampCapture.h"
#include "tests/support/FaultInjectingFileSystem.h"
#include "tests/support/TemporaryDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace kestrovane::editDraftOpenedBundleStampCaptureTests {
namespace {

Url urlOf(const std::filesystem::path& path)
{
    return Url::fileUrl(path.string());
}

TEST(EditDraftOpenedBundleStampCapture, StampsAPackageAndNoticesARewrite)
{
    test::TemporaryDirectory directory;
    auto package = directory / "Demo.kestrovane";
    directory.write("Demo.kestrovane/project.json", "{}");
    auto stamp = EditDraftOpenedBundleStampCapture::capture(urlOf(package));
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->project.size, 2);
    EXPECT_EQ(EditDraftOpenedBundleStampCapture::capture(urlOf(package)), stamp);

    directory.write("Demo.kestrovane/project.json.new", "{\"a\": 1}");
    std::filesystem::rename(package / "project.json.new", package / "project.json");
    auto rewritten = EditDraftOpenedBundleStampCapture::capture(urlOf(package));
    ASSERT_TRUE(rewritten);
    EXPECT_NE(rewritten, stamp);
    EXPECT_EQ(rewritten->bundle.inode, stamp->bundle.inode);
}

TEST(EditDraftOpenedBundleStampCapture, GivesNoneForWhatIsNotAPackage)
{
    test::TemporaryDirectory directory;
    directory.write("file.kestrovane", "{}");
    directory.write("empty.kestrovane/media/x", "");
    directory.write("folder.kestrovane/project.json/inner", "");
    directory.write("real.kestrovane/project.json", "{}");
    std::filesystem::create_directory_symlink(directory / "real.kestrovane", directory / "link.kestrovane");
    std::filesystem::create_directory(directory / "linked.kestrovane");
    std::filesystem::create_symlink(directory / "real.kestrovane/project.json", directory / "linked.kestrovane/project.json");
    for (const char* name : { "file.kestrovane", "empty.kestrovane", "folder.kestrovane", "link.kestrovane", "linked.kestrovane", "absent.kestrovane" }) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(EditDraftOpenedBundleStampCapture::capture(urlOf(directory / name)));
    }
    EXPECT_FALSE(EditDraftOpenedBundleStampCapture::capture(*Url::fromString("https://example.com/real.kestrovane")));
    // Read with "a" or "server" as a host, these would name the real package.
    auto encoded = urlOf(directory / "real.kestrovane").encodedPath();
    for (const auto& text : { "file:a" + encoded, "file://server" + encoded }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(EditDraftOpenedBundleStampCapture::capture(*Url::fromString(text)));
    }
    EXPECT_TRUE(EditDraftOpenedBundleStampCapture::capture(urlOf(directory / "real.kestrovane")));
}

TEST(EditDraftOpenedBundleStampCapture, AnEntryThatCannotBeExaminedGivesNone)
{
    test::TemporaryDirectory directory;
    directory.write("Demo.kestrovane/project.json", "{}");
    auto package = urlOf(directory / "Demo.kestrovane");
    for (const char* name : { "Demo.kestrovane", "project.json" }) {
        SCOPED_TRACE(name);
        test::FaultInjectingFileSystem fileSystem;
        fileSystem.fail(FileCall::status, EACCES, 1, name);
        EXPECT_FALSE(EditDraftOpenedBundleStampCapture::capture(package, fileSystem));
        EXPECT_EQ(fileSystem.calls(FileCall::status), name == std::string("project.json") ? 2 : 1);
        EXPECT_TRUE(EditDraftOpenedBundleStampCapture::capture(package, fileSystem));
    }
}

}
}
