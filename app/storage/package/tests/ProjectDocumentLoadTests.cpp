#include "app/storage/package/ProjectDocumentLoad.h"

#include "app/storage/package/EditDraftOpenedBundleStampCapture.h"

#include "app/storage/tests/ProjectBundleTestSupport.h"
#include "app/storage/tests/ProjectPackageFixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace projectDocumentLoadTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

struct LoadedPackage : ProjectPackageFixture {
    LoadedPackage()
    {
        write("media/clip.mov", "video");
        writeDocument(project("media/clip.mov"));
    }
};

// Runs an action of the test's at the first file the reader opens.
class TouchingFileSystem : public FileSystem {
public:
    explicit TouchingFileSystem(std::function<void()> action)
        : m_action(std::move(action))
    {
    }

protected:
    int injectedError(FileCall call, std::string_view) override
    {
        if (call != FileCall::open)
            return 0;
        if (auto action = std::exchange(m_action, {}))
            action();
        return 0;
    }

private:
    std::function<void()> m_action;
};

}

TEST(ProjectDocumentLoad, AnUnchangedPackageCarriesItsOpenedVersion)
{
    LoadedPackage package;
    auto document = ProjectBundleIO::loadProjectDocument(package.bundleURL(), package.preferences());
    ASSERT_TRUE(document.openedVersion);
    EXPECT_EQ(document.openedVersion->fileURL, package.bundleURL());
    EXPECT_EQ(document.openedVersion->stamp, EditDraftOpenedBundleStampCapture::capture(package.bundleURL()));
    EXPECT_TRUE(document.project.bundleSourceProvenance);
}

TEST(ProjectDocumentLoad, APackageThatChangedAroundTheReadHasNoOpenedVersion)
{
    LoadedPackage package;
    auto projectFile = package.bundle() / "project.json";
    // Another writer touches "project.json" after the first stamp, just before the reader opens the
    // package: the read itself sees one consistent package, but not the one first stamped.
    TouchingFileSystem fileSystem([&] {
        std::filesystem::last_write_time(projectFile, std::filesystem::last_write_time(projectFile) - std::chrono::seconds(5));
    });
    auto document = ProjectBundleIO::loadProjectDocument(package.bundleURL(), package.preferences(), fileSystem);
    EXPECT_FALSE(document.openedVersion);
    EXPECT_TRUE(document.project.bundleSourceProvenance);
}

TEST(ProjectDocumentLoad, ReadErrorsReachTheCaller)
{
    LoadedPackage package;
    std::filesystem::remove(package.bundle() / "media/clip.mov");
    EXPECT_EQ(bundleErrorKind([&] { ProjectBundleIO::loadProjectDocument(package.bundleURL(), package.preferences()); }), ProjectBundleError::Kind::missingMedia);
}

TEST(ProjectDocumentLoad, ALinkToAPackageOpensTheRealPackage)
{
    LoadedPackage package;
    const auto real = std::filesystem::canonical(package.bundle());
    std::filesystem::create_directories(package.folder() / "Shortcuts");
    std::filesystem::create_directory_symlink(package.bundle(), package.folder() / "Link.kestrovane");
    // A relative link, reached through a linked folder and written with a trailing slash.
    std::filesystem::create_directory_symlink("../Demo.kestrovane", package.folder() / "Shortcuts" / "Relative.kestrovane");
    std::filesystem::create_directory_symlink(package.folder() / "Shortcuts", package.folder() / "Linked");
    const std::vector<std::pair<const char*, Url>> cases {
        { "an absolute link", Url::fileUrl((package.folder() / "Link.kestrovane").native()) },
        { "a relative link behind a linked folder", Url::fileUrl((package.folder() / "Linked" / "Relative.kestrovane").native() + "/") },
    };
    for (const auto& [name, url] : cases) {
        SCOPED_TRACE(name);
        auto document = ProjectBundleIO::loadProjectDocument(url, package.preferences());
        EXPECT_EQ(document.project.sourceVideoURL.path(), (real / "media/clip.mov").native());
        ASSERT_TRUE(document.openedVersion);
        EXPECT_EQ(document.openedVersion->fileURL, Url::fileUrl(real.native()));
        EXPECT_EQ(document.openedVersion->stamp, EditDraftOpenedBundleStampCapture::capture(Url::fileUrl(real.native())));
        ASSERT_TRUE(document.project.bundleSourceProvenance);
        EXPECT_EQ(document.project.bundleSourceProvenance->bundleURL, Url::fileUrl(real.native()));
    }
}

TEST(ProjectDocumentLoad, LinksInsideAPackageReachedThroughALinkAreStillRefused)
{
    struct Case {
        const char* name;
        std::function<void(const ProjectPackageFixture&)> link;
    };
    const Case cases[] = {
        { "the project file", [](const auto& p) {
             std::filesystem::rename(p.bundle() / "project.json", p.folder() / "real.json");
             std::filesystem::create_symlink(p.folder() / "real.json", p.bundle() / "project.json");
         } },
        { "a media file", [](const auto& p) {
             std::filesystem::rename(p.bundle() / "media/clip.mov", p.folder() / "clip.mov");
             std::filesystem::create_symlink(p.folder() / "clip.mov", p.bundle() / "media/clip.mov");
         } },
        { "the media folder", [](const auto& p) {
             std::filesystem::rename(p.bundle() / "media", p.folder() / "media");
             std::filesystem::create_directory_symlink(p.folder() / "media", p.bundle() / "media");
         } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LoadedPackage package;
        testCase.link(package);
        std::filesystem::create_directory_symlink(package.bundle(), package.folder() / "Link.kestrovane");
        const auto url = Url::fileUrl((package.folder() / "Link.kestrovane").native());
        EXPECT_EQ(bundleErrorKind([&] { ProjectBundleIO::loadProjectDocument(url, package.preferences()); }), ProjectBundleError::Kind::invalidProjectBundle);
    }
}

}
