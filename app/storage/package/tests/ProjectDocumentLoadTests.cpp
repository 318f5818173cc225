#include "app/storage/package/ProjectDocumentLoad.h"

#include "app/storage/package/EditDraftOpenedBundleStampCapture.h"

#include "app/storage/tests/ProjectBundleTestSupport.h"
#include "app/storage/tests/ProjectPackageFixture.h"

#include <gtest/gtest.h>

#include <fstream>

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
