#include "app/storage/package/ProjectBundleSaveCopies.h"

#include "app/model/project/ProjectDocument.h"
#include "app/storage/package/ProjectBundleAssetReadLease.h"
#include "app/storage/package/ProjectBundleManagedURLPolicy.h"
#include "app/storage/package/ProjectSaveInputLeaseHandoff.h"
#include "app/storage/tests/ProjectBundleTestSupport.h"
#include "app/storage/tests/ProjectPackageFixture.h"
#include "platform/defaults/UserDefaults.h"
#include "tests/support/ScopedUmask.h"

#include <QImage>
#include <sys/stat.h>

namespace projectBundleSaveCopiesTests {

using namespace kestrovane;
using namespace kestrovane::test;
using Kind = ProjectBundleError::Kind;
using Role = ProjectMediaReference::Role;

namespace {

// A temporary package with its two managed folders, and source files outside it.
struct CopyFixture {
    TemporaryDirectory folder;
    std::filesystem::path package = folder / "package";
    UserDefaults defaults { folder / "defaults.json" };
    UserDefaults preferences { folder / "preferences.json" };

    CopyFixture()
    {
        std::filesystem::create_directories(package / "media");
        std::filesystem::create_directories(package / "backgrounds");
    }

    std::filesystem::path source(const std::string& relative, std::string_view bytes = "bytes") const
    {
        auto path = folder / "sources" / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    ProjectBundleSaveCopies copies(std::shared_ptr<const ProjectBundleSourceProvenance> provenance = nullptr,
        const ProjectBundleIO::AssetReadLeases* leases = nullptr, bool cloning = false)
    {
        return ProjectBundleSaveCopies({ fileURL(package), std::move(provenance), leases, cloning, &defaults, nullptr });
    }

    std::string copied(const Url& relative) const { return contentOf(package / relative.path()); }
};

QImage smallImage()
{
    QImage image(4, 3, QImage::Format_ARGB32_Premultiplied);
    image.fill(qRgba(10, 200, 30, 255));
    return image;
}

}

TEST(ProjectBundleSaveCopies, SameNamedSourcesGetFreeNamesAndEachSourceIsCopiedOncePerFolder)
{
    CopyFixture fixture;
    auto first = fixture.source("a/clip.mov", "first");
    auto second = fixture.source("b/clip.mov", "second");
    auto copies = fixture.copies();

    auto firstCopy = copies.copyIntoBundle({ Role::sourceVideo, fileURL(first) });
    auto secondCopy = copies.copyIntoBundle({ Role::sourceImage, fileURL(second) });
    auto again = copies.copyIntoBundle({ Role::sourceImage, *Url::fromString("file://" + (fixture.folder / "sources/a/../a/clip.mov").native()) });

    EXPECT_EQ(firstCopy.string(), "media/clip.mov");
    EXPECT_EQ(secondCopy.string(), "media/clip_1.mov");
    EXPECT_EQ(again, firstCopy);
    EXPECT_EQ(fixture.copied(firstCopy), "first");
    EXPECT_EQ(fixture.copied(secondCopy), "second");
    EXPECT_EQ(namesIn(fixture.package / "media"), (std::vector<std::string> { "clip.mov", "clip_1.mov" }));
}

TEST(ProjectBundleSaveCopies, CopiesArePrivateWhateverTheUmask)
{
    CopyFixture fixture;
    auto source = fixture.source("clip.mov");
    std::filesystem::permissions(source, std::filesystem::perms::all);
    std::optional<Url> copy;
    {
        test::ScopedUmask umask(002);
        copy = fixture.copies().copyIntoBundle({ Role::sourceVideo, fileURL(source) });
    }
    struct stat status {};
    ASSERT_EQ(::stat((fixture.package / copy->path()).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST(ProjectBundleSaveCopies, AVideoWithAStillGetsBothFilesAndOneFileUsedTwiceLandsInBothFolders)
{
    CopyFixture fixture;
    auto video = fixture.source("take/clip.mov", "video");
    auto still = fixture.source("still/clip.mov", "still");
    auto document = ProjectDocument::forSaving(Project(fileURL(video), 4, fixture.preferences), {});
    document.project.sourceImageURL = fileURL(still);
    document.project.look.canvasCustomBackgroundURL = fileURL(video);
    auto copies = fixture.copies();

    copies.rewriteMedia(document, nullptr);
    copies.rewriteBackgrounds(document.project);

    EXPECT_EQ(document.project.sourceVideoURL.string(), "media/clip.mov");
    EXPECT_EQ(document.project.sourceImageURL->string(), "media/clip_1.mov");
    EXPECT_EQ(fixture.copied(document.project.sourceVideoURL), "video");
    EXPECT_EQ(fixture.copied(*document.project.sourceImageURL), "still");
    EXPECT_EQ(document.project.look.canvasCustomBackgroundURL->string(), "backgrounds/clip.mov");
    EXPECT_EQ(fixture.copied(*document.project.look.canvasCustomBackgroundURL), "video");
}

TEST(ProjectBundleSaveCopies, ScreenshotsNameTheirCopyInBothSourceFields)
{
    struct Case {
        std::string name;
        bool hasImageField;
    };
    // Without the image field the image sits only in the video field (a project built in memory); it
    // is copied all the same.
    for (const auto& testCase : std::vector<Case> { { "image field", true }, { "legacy still only", false } }) {
        SCOPED_TRACE(testCase.name);
        CopyFixture fixture;
        auto image = fixture.source("Shot.png", "png");
        auto document = ProjectDocument::forSaving(Project(fileURL(image), 0, fixture.preferences), {});
        document.project.mediaKind = MediaKind::screenshot;
        if (testCase.hasImageField)
            document.project.sourceImageURL = fileURL(image);

        fixture.copies().rewriteMedia(document, nullptr);

        EXPECT_EQ(document.project.sourceVideoURL.string(), "media/Shot.png");
        ASSERT_TRUE(document.project.sourceImageURL);
        EXPECT_EQ(document.project.sourceImageURL->string(), "media/Shot.png");
        EXPECT_EQ(namesIn(fixture.package / "media"), std::vector<std::string> { "Shot.png" });
    }
}

TEST(ProjectBundleSaveCopies, AnEditedScreenshotIsWrittenAsTheScreenshotImage)
{
    CopyFixture fixture;
    auto original = fixture.source("Shot.png", "png");
    auto document = ProjectDocument::forSaving(Project(fileURL(original), 0, fixture.preferences), {});
    document.project.mediaKind = MediaKind::screenshot;
    document.project.sourceImageURL = fileURL(original);
    document.editorState.screenshotImageModified = true;

    auto withoutImage = document;
    EXPECT_EQ(bundleErrorKind([&] { fixture.copies().rewriteMedia(withoutImage, nullptr); }), Kind::imageWriteFailed);
    EXPECT_EQ(namesIn(fixture.package / "media"), std::vector<std::string> {});

    auto image = smallImage();
    fixture.copies().rewriteMedia(document, &image);
    EXPECT_EQ(document.project.sourceVideoURL.string(), "media/screenshot.png");
    EXPECT_EQ(document.project.sourceImageURL->string(), "media/screenshot.png");
    EXPECT_EQ(namesIn(fixture.package / "media"), std::vector<std::string> { "screenshot.png" });
    EXPECT_EQ(QImage(QString::fromStdString((fixture.package / "media/screenshot.png").native())).size(), image.size());
}

TEST(ProjectBundleSaveCopies, BackgroundsAreCopiedOnceListedOnceAndTheSelectedOneIsListed)
{
    struct Case {
        std::string name;
        std::vector<std::string> listed;
        std::optional<std::string> selected;
        std::vector<std::string> expectedList;
        std::optional<std::string> expectedSelected;
    };
    const std::vector<Case> cases {
        { "selected and listed", { "sky.png", "sea.png" }, "sea.png", { "backgrounds/sky.png", "backgrounds/sea.png" }, "backgrounds/sea.png" },
        { "selected but not listed", { "sky.png" }, "sea.png", { "backgrounds/sky.png", "backgrounds/sea.png" }, "backgrounds/sea.png" },
        { "listed only", { "sky.png" }, std::nullopt, { "backgrounds/sky.png" }, std::nullopt },
        { "listed twice", { "sky.png", "sky.png" }, std::nullopt, { "backgrounds/sky.png", "backgrounds/sky.png" }, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CopyFixture fixture;
        Project project = Project(fileURL(fixture.source("clip.mov")), 1, fixture.preferences);
        for (const auto& name : testCase.listed)
            project.look.canvasCustomBackgroundURLs.push_back(fileURL(fixture.source("bg/" + name)));
        if (testCase.selected)
            project.look.canvasCustomBackgroundURL = fileURL(fixture.source("bg/" + *testCase.selected));
        auto sources = project.customBackgroundReferences();
        auto copies = fixture.copies();

        copies.rewriteBackgrounds(project);

        std::vector<std::string> list;
        for (const auto& url : project.look.canvasCustomBackgroundURLs)
            list.push_back(url.string());
        EXPECT_EQ(list, testCase.expectedList);
        if (testCase.expectedSelected)
            EXPECT_EQ(project.look.canvasCustomBackgroundURL->string(), *testCase.expectedSelected);
        else
            EXPECT_FALSE(project.look.canvasCustomBackgroundURL);
        EXPECT_EQ(namesIn(fixture.package / "backgrounds").size(), sources.size());
        ASSERT_EQ(copies.backgroundMap().size(), sources.size());
        for (const auto& source : sources) {
            auto found = copies.backgroundMap().find(source.url.standardizedFileUrl());
            ASSERT_NE(found, copies.backgroundMap().end());
            EXPECT_EQ(std::optional<Url>(found->second), copies.copiedBackground(source.url));
        }
    }
}

TEST(ProjectBundleSaveCopies, AMissingSourceIsNamedAndRecordsNothing)
{
    CopyFixture fixture;
    auto path = fixture.folder / "sources" / "gone.mov";
    auto copies = fixture.copies();
    try {
        copies.copyIntoBundle({ Role::sourceVideo, fileURL(path) });
        ADD_FAILURE() << "the copy succeeded";
    } catch (const ProjectBundleError& error) {
        EXPECT_EQ(error.kind(), Kind::missingMedia);
        EXPECT_EQ(error.name(), "gone.mov");
    }
    fixture.source("gone.mov", "back");
    auto copy = copies.copyIntoBundle({ Role::sourceVideo, fileURL(path) });
    EXPECT_EQ(fixture.copied(copy), "back");
}

TEST(ProjectBundleSaveCopies, NamesThePackageWouldRefuseAreMadeSafe)
{
    struct Case {
        std::string name;
        std::string sourceName;
        std::string copyName;
    };
    const std::vector<Case> cases {
        { "backslash", "a\\b.mov", "a_b.mov" },
        { "not UTF-8", "clip\xff.mov", "clip\xef\xbf\xbd.mov" },
        { "plain", "Démo 1.mov", "Démo 1.mov" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CopyFixture fixture;
        auto source = fixture.source(testCase.sourceName, "media");
        auto copy = fixture.copies().copyIntoBundle({ Role::sourceVideo, fileURL(source) });
        auto reference = ProjectBundleManagedURLPolicy::reference(copy, "media");
        EXPECT_EQ(reference.fileName, testCase.copyName);
        EXPECT_EQ(contentOf(fixture.package / "media" / testCase.copyName), "media");
    }
}

TEST(ProjectBundleSaveCopies, PackageAssetsAreTakenThroughTheirLeaseOrAFreshlyVerifiedOne)
{
    ProjectPackageFixture loaded;
    auto project = loaded.writeAndLoadSample();
    auto leases = ProjectSaveInputLeaseHandoff::bundleAssetReadLeases(project);
    ASSERT_EQ(leases.size(), 2u);

    // The held lease reads the proven file even after its name in the package is gone.
    std::filesystem::remove(loaded.bundle() / "media/clip.mov");
    CopyFixture fixture;
    auto copies = fixture.copies(project.bundleSourceProvenance, &leases);
    auto video = copies.copyIntoBundle({ Role::sourceVideo, project.sourceVideoURL });
    EXPECT_EQ(fixture.copied(video), "recording");

    // Without a lease the asset is leased afresh, which proves it unchanged since the load.
    loaded.write("backgrounds/sky.png", "changed sky");
    CopyFixture second;
    EXPECT_EQ(bundleErrorKind([&] {
        second.copies(project.bundleSourceProvenance).copyIntoBundle({ Role::customBackground, *project.look.canvasCustomBackgroundURL });
    }),
        Kind::invalidSaveDestination);
    EXPECT_EQ(namesIn(second.package / "backgrounds"), std::vector<std::string> {});
}

}
