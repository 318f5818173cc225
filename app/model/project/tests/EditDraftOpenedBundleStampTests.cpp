#include "app/model/project/EditDraftOpenedBundleStamp.h"
#include "tests/support/TemporaryDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace kestrovane {
namespace {

Url urlOf(const std::filesystem::path& path)
{
    return Url::fileUrl(path.string());
}

TEST(EditDraftOpenedBundleStampTest, StampsAPackageAndNoticesARewrite)
{
    test::TemporaryDirectory directory;
    auto package = directory / "Demo.kestrovane";
    directory.write("Demo.kestrovane/project.json", "{}");
    auto stamp = EditDraftOpenedBundleStamp::read(urlOf(package));
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->projectSize, 2);
    EXPECT_EQ(EditDraftOpenedBundleStamp::read(urlOf(package)), stamp);

    directory.write("Demo.kestrovane/project.json.new", "{\"a\": 1}");
    std::filesystem::rename(package / "project.json.new", package / "project.json");
    auto rewritten = EditDraftOpenedBundleStamp::read(urlOf(package));
    ASSERT_TRUE(rewritten);
    EXPECT_NE(rewritten, stamp);
    EXPECT_EQ(rewritten->bundleInode, stamp->bundleInode);
}

TEST(EditDraftOpenedBundleStampTest, GivesNoneForWhatIsNotAPackage)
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
        EXPECT_FALSE(EditDraftOpenedBundleStamp::read(urlOf(directory / name)));
    }
    EXPECT_FALSE(EditDraftOpenedBundleStamp::read(*Url::fromString("https://example.com/real.kestrovane")));
    // Read with "a" or "server" as a host, these would name the real package.
    auto encoded = urlOf(directory / "real.kestrovane").encodedPath();
    for (const auto& text : { "file:a" + encoded, "file://server" + encoded }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(EditDraftOpenedBundleStamp::read(*Url::fromString(text)));
    }
    EXPECT_TRUE(EditDraftOpenedBundleStamp::read(urlOf(directory / "real.kestrovane")));
}

}
}
