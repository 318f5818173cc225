#include "app/storage/package/ProjectBundleIO.h"

#include "app/model/project/ProjectDocument.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/storage/package/ProjectBundleAssetReadLease.h"
#include "app/storage/tests/ProjectBundleTestSupport.h"
#include "app/storage/tests/ProjectPackageFixture.h"
#include "platform/defaults/UserDefaults.h"

#include <QImage>
#include <QImageReader>
#include <fstream>
#include <sys/stat.h>

namespace projectBundleCompanionsTests {

using namespace kestrovane;
using namespace kestrovane::test;
using Kind = ProjectBundleError::Kind;

namespace {

QImage smallImage()
{
    QImage image(7, 5, QImage::Format_ARGB32_Premultiplied);
    image.fill(qRgba(200, 20, 40, 255));
    return image;
}

// A package that was loaded, with the new package's folders to carry into.
struct CarryFixture {
    ProjectPackageFixture package;
    TemporaryDirectory target;
    ProjectBundleSourceProvenance provenance;

    CarryFixture()
    {
        package.write("media/clip.mov", "recording");
        package.write("media/old take.mov", "older recording");
        package.write("backgrounds/b.png", "b");
        package.write("backgrounds/a.png", "a");
        package.writeDocument(ProjectPackageFixture::project("media/clip.mov",
            { "backgrounds/b.png", "backgrounds/a.png" }));
        auto document = ProjectBundleIO::load(package.bundleURL(), package.preferences());
        // The earlier package also recorded an asset the saved document has dropped.
        provenance = *document.project.bundleSourceProvenance;
        auto extra = ProjectBundleDescriptorIO::captureProvenance(package.bundleURL(),
            { { "media", "clip.mov" }, { "media", "old take.mov" }, { "backgrounds", "a.png" }, { "backgrounds", "b.png" } });
        provenance = extra;
        std::filesystem::create_directories(target / "media");
        std::filesystem::create_directories(target / "backgrounds");
    }

    Url media() const { return Url::fileUrl((target / "media").native()); }
    Url backgrounds() const { return Url::fileUrl((target / "backgrounds").native()); }
    std::string sourcePath(const std::string& relative) const { return (package.bundle() / relative).native(); }
};

}

TEST(ProjectBundleCompanions, RelativeReferencesAreEncodedAndResolveIntoThePackage)
{
    auto package = Url::fileUrl("/home/ann/Demo Take.kestrovane");
    auto relative = ProjectBundleIO::relativeURL("media/a b.png");
    EXPECT_EQ(relative.string(), "media/a%20b.png");
    EXPECT_TRUE(relative.scheme().empty());
    EXPECT_EQ(ProjectBundleIO::resolveURL(relative, package).path(), "/home/ann/Demo Take.kestrovane/media/a b.png");

    auto outside = Url::fileUrl("/elsewhere/clip.mov");
    EXPECT_EQ(ProjectBundleIO::resolveURL(outside, package), outside);
    auto web = *Url::fromString("https://example.com/x.png");
    EXPECT_EQ(ProjectBundleIO::resolveURL(web, package).path(), "/home/ann/Demo Take.kestrovane/https://example.com/x.png");
}

TEST(ProjectBundleCompanions, CloudPlaceholdersAreToldApartFromMissingFiles)
{
    TemporaryDirectory folder;
    std::ofstream(folder / ".clip.mov.icloud");
    EXPECT_TRUE(ProjectBundleIO::isICloudOffloaded(Url::fileUrl((folder / "clip.mov").native())));
    EXPECT_FALSE(ProjectBundleIO::isICloudOffloaded(Url::fileUrl((folder / "other.mov").native())));
    EXPECT_FALSE(ProjectBundleIO::isICloudOffloaded(*Url::fromString("file://" + folder.path().native() + "/clip.mov%00x")));
}

TEST(ProjectBundleCompanions, TheScreenshotIsWrittenAsAPrivatePngThatNeverReplacesAFile)
{
    TemporaryDirectory folder;
    UserDefaults defaults(folder / "defaults.json");
    std::filesystem::create_directory(folder / "media");
    auto destination = Url::fileUrl((folder / "media/screenshot.png").native());

    auto written = ProjectBundleIO::writeCGImageAsPNG(smallImage(), destination, defaults, nullptr);
    EXPECT_EQ(written.path(), destination.path());
    QImageReader reader(QString::fromStdString(written.path()));
    EXPECT_EQ(reader.format(), "png");
    auto decoded = reader.read();
    EXPECT_EQ(decoded.width(), 7);
    EXPECT_EQ(decoded.height(), 5);
    struct stat status {};
    ASSERT_EQ(::stat(written.path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(namesIn(folder / "media"), std::vector<std::string> { "screenshot.png" });

    auto before = contentOf(folder / "media/screenshot.png");
    EXPECT_EQ(posixErrorNumber([&] { ProjectBundleIO::writeCGImageAsPNG(smallImage().scaled(3, 3), destination, defaults, nullptr); }),
        EEXIST);
    EXPECT_EQ(contentOf(folder / "media/screenshot.png"), before);
    EXPECT_EQ(namesIn(folder / "media"), std::vector<std::string> { "screenshot.png" });

    EXPECT_EQ(bundleErrorKind([&] { ProjectBundleIO::writeCGImageAsPNG(QImage(), Url::fileUrl((folder / "media/empty.png").native()), defaults, nullptr); }),
        Kind::imageWriteFailed);
    EXPECT_EQ(namesIn(folder / "media"), std::vector<std::string> { "screenshot.png" });
}

TEST(ProjectBundleCompanions, AnUnreadyRecoveryLeaseStopsTheWriteBeforeAnythingIsMade)
{
    TemporaryDirectory folder;
    UserDefaults defaults(folder / "defaults.json");
    SharedRecoveryProcessLease lease(folder / "support", ".lease.lock");
    EXPECT_ANY_THROW(ProjectBundleIO::writeCGImageAsPNG(smallImage(), Url::fileUrl((folder / "shot.png").native()), defaults, &lease));
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string> {});
}

TEST(ProjectBundleCompanions, NothingIsCarriedWithoutProvenance)
{
    TemporaryDirectory target;
    auto carried = ProjectBundleIO::carryForwardUnreferencedManagedAssets(std::nullopt, {}, Url::fileUrl((target / "m").native()),
        Url::fileUrl((target / "b").native()), {}, true);
    EXPECT_TRUE(carried.empty());
}

TEST(ProjectBundleCompanions, UnreferencedAssetsAreCarriedBackgroundsFirstUnderFreeNames)
{
    CarryFixture fixture;
    fixture.target.write("media/old take.mov", "already in the new package");
    std::set<std::string> excluded { fixture.sourcePath("media/clip.mov") };
    auto carried = ProjectBundleIO::carryForwardUnreferencedManagedAssets(fixture.provenance, excluded, fixture.media(),
        fixture.backgrounds(), {}, true);
    ASSERT_EQ(carried.size(), 3u);
    EXPECT_EQ(carried[0].reference, (ProjectBundleManagedURLPolicy::Reference { "backgrounds", "a.png" }));
    EXPECT_EQ(carried[1].reference, (ProjectBundleManagedURLPolicy::Reference { "backgrounds", "b.png" }));
    EXPECT_EQ(carried[2].reference, (ProjectBundleManagedURLPolicy::Reference { "media", "old take_1.mov" }));
    EXPECT_EQ(carried[2].sourceURL.path(), fixture.sourcePath("media/old take.mov"));
    EXPECT_EQ(contentOf(fixture.target / "media/old take_1.mov"), "older recording");
    EXPECT_EQ(contentOf(fixture.target / "backgrounds/a.png"), "a");
    EXPECT_FALSE(std::filesystem::exists(fixture.target / "media/clip.mov"));
}

TEST(ProjectBundleCompanions, AHeldLeaseIsUsedEvenWhenTheNameIsGone)
{
    CarryFixture fixture;
    auto clipURL = Url::fileUrl(fixture.sourcePath("media/clip.mov"));
    auto lease = ProjectBundleDescriptorIO::leaseProvenancedAsset(clipURL, fixture.provenance);
    std::filesystem::remove(fixture.package.bundle() / "media/clip.mov");
    std::set<std::string> excluded { fixture.sourcePath("media/old take.mov"), fixture.sourcePath("backgrounds/a.png"),
        fixture.sourcePath("backgrounds/b.png") };
    auto carried = ProjectBundleIO::carryForwardUnreferencedManagedAssets(fixture.provenance, excluded, fixture.media(),
        fixture.backgrounds(), { { clipURL.standardizedPath(), lease } }, false);
    ASSERT_EQ(carried.size(), 1u);
    EXPECT_EQ(contentOf(fixture.target / "media/clip.mov"), "recording");
}

TEST(ProjectBundleCompanions, AMissingSourceIsNamed)
{
    CarryFixture fixture;
    auto provenance = fixture.provenance;
    // A recorded asset whose file has gone meets ENOENT when its lease is taken.
    auto key = ProjectBundleSourceProvenance::canonicalAssetPath(provenance.bundleURL, "media", "old take.mov");
    auto asset = provenance.assetsByCanonicalPath.at(key);
    asset.fileName = "gone.mov";
    provenance.assetsByCanonicalPath.emplace(ProjectBundleSourceProvenance::canonicalAssetPath(provenance.bundleURL, "media", "gone.mov"), asset);
    std::set<std::string> excluded { fixture.sourcePath("media/clip.mov"), fixture.sourcePath("media/old take.mov"),
        fixture.sourcePath("backgrounds/a.png"), fixture.sourcePath("backgrounds/b.png") };
    try {
        ProjectBundleIO::carryForwardUnreferencedManagedAssets(provenance, excluded, fixture.media(), fixture.backgrounds(), {}, false);
        ADD_FAILURE() << "the carry succeeded";
    } catch (const ProjectBundleError& error) {
        EXPECT_EQ(error.kind(), Kind::missingMedia);
        EXPECT_EQ(error.name(), "gone.mov");
    }
}

}
