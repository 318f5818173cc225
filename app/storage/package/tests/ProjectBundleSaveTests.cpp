#include "app/storage/package/ProjectBundleSave.h"

#include "app/model/project/ProjectDocument.h"
#include "app/storage/durable/DurableOutputFile.h"
#include "app/storage/package/ProjectBundleAssetReadLease.h"
#include "app/storage/package/ProjectSaveInputLeaseHandoff.h"
#include "app/storage/tests/CallHookFileSystem.h"
#include "app/storage/tests/ProjectBundleCommitMoments.h"
#include "app/storage/tests/ProjectBundleTestSupport.h"
#include "app/storage/tests/ProjectPackageFixture.h"
#include "app/storage/tests/RecoveryStorageFixture.h"
#include "app/storage/tests/SyncTarget.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/log/Log.h"
#include "tests/support/FaultInjectingFileSystem.h"
#include "tests/support/ScopedUmask.h"
#include "tests/support/TmpfsVolumeRun.h"
#include "tests/support/FileModes.h"

#include <QImage>
#include <atomic>
#include <fcntl.h>
#include <map>
#include <numeric>
#include <sys/stat.h>
#include <thread>

namespace projectBundleSaveTests {

using namespace kestrovane;
using namespace kestrovane::test;
using Kind = ProjectBundleError::Kind;
using Target = SyncTarget;

namespace {

// A ready recovery lease and journal, a folder for packages and one for media from elsewhere.
struct SaveFixture : JournalFixture {
    std::unique_ptr<DurableTemporaryJournal> journalObject = journal();
    std::filesystem::path projects = folder / "projects";
    std::filesystem::path sources = folder / "sources";
    UserDefaults defaults { folder / "recovery-defaults.json" };
    UserDefaults preferences { folder / "preferences.json" };

    SaveFixture()
    {
        std::filesystem::create_directories(projects);
        std::filesystem::create_directories(sources);
    }

    std::filesystem::path source(const std::string& relative, std::string_view bytes = "media") const
    {
        auto path = sources / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    Url package(const std::string& name = "Demo.kestrovane") const { return fileURL(projects / name); }

    ProjectBundleIO::SaveEnvironment environment()
    {
        ProjectBundleIO::SaveEnvironment environment;
        environment.sharedRecoveryProcessLease = &lease;
        environment.recoveryDefaults = &defaults;
        environment.onMainThread = [](const std::function<void()>& call) { call(); };
        environment.durableTemporaryJournal = journalObject.get();
        return environment;
    }

    // A save as the queue runs it: with a destination prepared when it was queued.
    ProjectBundleIO::SavedBundleURLs save(const ProjectDocument& document, const Url& to,
        ProjectBundleSaveIntent intent = ProjectBundleSaveIntent::independentCopy,
        std::optional<ProjectBundleIO::PreparedSaveDestination> prepared = std::nullopt,
        const std::optional<ProjectBundleIO::SaveDestinationSnapshot>& predecessor = std::nullopt,
        const ProjectBundleIO::AssetReadLeases& leases = {}, const QImage* image = nullptr, FileSystem& fileSystem = FileSystem::real())
    {
        if (!prepared)
            prepared = ProjectBundleIO::prepareSaveDestination(to, std::nullopt);
        return ProjectBundleIO::save(document, image, to, intent, prepared, predecessor, leases, environment(), fileSystem);
    }

    // What is left beside the packages besides the packages themselves: temporaries, replacement folders.
    std::vector<std::string> leftovers() const
    {
        std::vector<std::string> names;
        for (const auto& name : namesIn(projects)) {
            if (!name.ends_with(".kestrovane") || name.starts_with("."))
                names.push_back(name);
        }
        return names;
    }

    std::size_t journalRecords() { return journalObject->recordsSnapshot().size(); }
};

ProjectDocument documentFor(Project project)
{
    return ProjectDocument::forSaving(std::move(project), {});
}

using test::modeOf;

// Every regular file below the folder with its mode.
std::vector<std::pair<std::string, mode_t>> fileModes(const std::filesystem::path& folder)
{
    std::vector<std::pair<std::string, mode_t>> modes;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            modes.emplace_back(entry.path().lexically_relative(folder).native(), modeOf(entry.path()));
    }
    std::sort(modes.begin(), modes.end());
    return modes;
}

// Every entry below the folder with its inode, size and modification time, and the folder's own.
std::vector<std::string> treeState(const std::filesystem::path& folder)
{
    auto describe = [](const std::filesystem::path& path) {
        struct stat status {};
        ::lstat(path.c_str(), &status);
        return std::to_string(status.st_ino) + ":" + std::to_string(status.st_size) + ":" + std::to_string(status.st_mtim.tv_nsec)
            + ":" + std::to_string(status.st_ctim.tv_nsec);
    };
    std::vector<std::string> entries { describe(folder) };
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        entries.push_back(entry.path().lexically_relative(folder).native() + "=" + describe(entry.path()));
    std::sort(entries.begin(), entries.end());
    return entries;
}

struct stat statusOf(const std::filesystem::path& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

// Whether the name ends in the temporary package a save builds, the name alone or its full path.
bool namesTemporaryPackage(std::string_view name)
{
    return name.ends_with(".tmp.kestrovane");
}

// The entry of the temporary package that a flushed path names; nothing outside it.
std::optional<Target> temporaryPackageEntry(const std::filesystem::path& flushed)
{
    std::filesystem::path package;
    for (const auto& component : flushed) {
        package /= component;
        if (namesTemporaryPackage(component.native()))
            return Target::within(package, flushed);
    }
    return std::nullopt;
}

}

TEST(ProjectBundleSave, ANewPackageHoldsPrivateCopiesAndReadsBackFromItsOwnFolders)
{
    SaveFixture fixture;
    ScopedUmask umask(002);
    auto project = Project(fileURL(fixture.source("take/clip.mov", "video")), 3, fixture.preferences);
    project.look.canvasCustomBackgroundURLs = { fileURL(fixture.source("sky.png", "sky")) };
    std::vector<std::string> logged;
    ScopedLogCapture capture([&](const LogRecord& record) {
        if (record.category == "ProjectBundleIO" && record.level == LogLevel::info)
            logged.push_back(record.message);
    });

    auto saved = fixture.save(documentFor(project), fixture.package());

    auto bundle = fixture.projects / "Demo.kestrovane";
    EXPECT_EQ(namesIn(bundle), (std::vector<std::string> { "backgrounds", "media", "project.json" }));
    EXPECT_EQ(fileModes(bundle), (std::vector<std::pair<std::string, mode_t>> {
                                     { "backgrounds/sky.png", 0600 }, { "media/clip.mov", 0600 }, { "project.json", 0600 } }));
    auto loaded = ProjectBundleIO::load(fixture.package(), fixture.preferences);
    EXPECT_EQ(loaded.project.sourceVideoURL.path(), (bundle / "media/clip.mov").native());
    EXPECT_EQ(loaded.project.look.canvasCustomBackgroundURLs.front().path(), (bundle / "backgrounds/sky.png").native());
    EXPECT_EQ(saved.sourceVideoURL.path(), (bundle / "media/clip.mov").native());
    EXPECT_FALSE(saved.sourceImageURL);
    EXPECT_EQ(saved.validatedVersion.bundleURL.path(), bundle.native());
    EXPECT_TRUE(saved.validatedVersion.snapshot.identity);

    EXPECT_TRUE(fixture.leftovers().empty());
    EXPECT_EQ(fixture.journalRecords(), 0u);
    EXPECT_NE(std::find(logged.begin(), logged.end(), "Saved project bundle to"), logged.end());
}

TEST(ProjectBundleSave, SameNamedSourcesGetTheirOwnFilesAndFields)
{
    SaveFixture fixture;
    auto project = Project(fileURL(fixture.source("a/clip.mov", "video")), 3, fixture.preferences);
    project.sourceImageURL = fileURL(fixture.source("b/clip.mov", "still"));
    project.look.canvasCustomBackgroundURL = project.sourceVideoURL;

    auto saved = fixture.save(documentFor(project), fixture.package());

    auto bundle = fixture.projects / "Demo.kestrovane";
    EXPECT_EQ(contentOf(saved.sourceVideoURL.path()), "video");
    EXPECT_EQ(contentOf(saved.sourceImageURL->path()), "still");
    EXPECT_EQ(saved.sourceImageURL->path(), (bundle / "media/clip_1.mov").native());
    EXPECT_EQ(contentOf(bundle / "backgrounds/clip.mov"), "video");
    EXPECT_EQ(saved.managedAssetURLBySource.at(project.sourceImageURL->standardizedFileUrl()), *saved.sourceImageURL);
    EXPECT_EQ(saved.customBackgroundURLBySource.at(project.sourceVideoURL.standardizedFileUrl()).path(),
        (bundle / "backgrounds/clip.mov").native());
}

TEST(ProjectBundleSave, SavingOverAPackageCarriesItsOtherFilesAndMovesEveryInput)
{
    SaveFixture fixture;
    ProjectPackageFixture::project("media/clip.mov");
    auto first = Project(fileURL(fixture.source("clip.mov", "video")), 3, fixture.preferences);
    first.look.canvasCustomBackgroundURLs = { fileURL(fixture.source("sky.png", "sky")), fileURL(fixture.source("sea.png", "sea")) };
    fixture.save(documentFor(first), fixture.package());
    auto bundle = fixture.projects / "Demo.kestrovane";
    std::ofstream(bundle / ".hidden notes") << "kept";
    std::ofstream(bundle / "README") << "also kept";

    // The editor opens it, drops a background and keeps a still image from elsewhere.
    auto loaded = ProjectBundleIO::load(fixture.package(), fixture.preferences);
    auto project = loaded.project;
    project.look.canvasCustomBackgroundURLs.pop_back();
    auto leases = ProjectSaveInputLeaseHandoff::bundleAssetReadLeases(project);
    auto saved = fixture.save(documentFor(project), fixture.package(), ProjectBundleSaveIntent::inPlace, std::nullopt, std::nullopt, leases);

    EXPECT_EQ(contentOf(bundle / ".hidden notes"), "kept");
    EXPECT_EQ(contentOf(bundle / "README"), "also kept");
    EXPECT_EQ(modeOf(bundle / "README"), 0600u);
    auto sea = fileURL(loaded.project.bundleSourceProvenance->bundleURL.path() + "/backgrounds/sea.png").standardizedFileUrl();
    // The dropped background is carried along, and named in both maps with one installed URL.
    ASSERT_TRUE(saved.managedAssetURLBySource.contains(sea));
    EXPECT_EQ(saved.customBackgroundURLBySource.at(sea), saved.managedAssetURLBySource.at(sea));
    EXPECT_EQ(contentOf(saved.customBackgroundURLBySource.at(sea).path()), "sea");
    EXPECT_EQ(saved.managedAssetURLBySource.at(loaded.project.sourceVideoURL.standardizedFileUrl()), saved.sourceVideoURL);
    EXPECT_EQ(saved.bundleSourceProvenance.assetsByCanonicalPath.size(), 3u);
    EXPECT_TRUE(fixture.leftovers().empty());
    EXPECT_EQ(fixture.journalRecords(), 0u);
}

TEST(ProjectBundleSave, ACarriedMediaAssetIsOnlyAManagedAsset)
{
    SaveFixture fixture;
    auto first = Project(fileURL(fixture.source("clip.mov", "video")), 3, fixture.preferences);
    first.sourceImageURL = fileURL(fixture.source("still.png", "still"));
    fixture.save(documentFor(first), fixture.package());
    auto loaded = ProjectBundleIO::load(fixture.package(), fixture.preferences).project;
    auto stillBefore = loaded.sourceImageURL->standardizedFileUrl();
    loaded.sourceImageURL.reset();

    auto saved = fixture.save(documentFor(loaded), fixture.package());

    ASSERT_TRUE(saved.managedAssetURLBySource.contains(stillBefore));
    EXPECT_FALSE(saved.customBackgroundURLBySource.contains(stillBefore));
    EXPECT_FALSE(saved.sourceImageURL);
    EXPECT_EQ(contentOf(saved.managedAssetURLBySource.at(stillBefore).path()), "still");
}

TEST(ProjectBundleSave, AnUnsupportedTopLevelEntryLeavesTheDestinationAsItWas)
{
    SaveFixture fixture;
    auto project = Project(fileURL(fixture.source("clip.mov")), 3, fixture.preferences);
    fixture.save(documentFor(project), fixture.package());
    auto bundle = fixture.projects / "Demo.kestrovane";
    auto prepared = ProjectBundleIO::prepareSaveDestination(fixture.package(), std::nullopt);
    std::filesystem::create_symlink("/etc/hostname", bundle / "stray link");
    auto before = treeState(bundle);

    try {
        fixture.save(documentFor(project), fixture.package(), ProjectBundleSaveIntent::independentCopy, prepared);
        ADD_FAILURE() << "the save succeeded";
    } catch (const ProjectBundleError& error) {
        EXPECT_TRUE(error.kind() == Kind::unsupportedTopLevelEntry || error.kind() == Kind::invalidSaveDestination);
    }
    try {
        fixture.save(documentFor(project), fixture.package());
        ADD_FAILURE() << "the save succeeded";
    } catch (const ProjectBundleError& error) {
        EXPECT_EQ(error.kind(), Kind::unsupportedTopLevelEntry);
        EXPECT_EQ(error.name(), "stray link");
    }
    EXPECT_EQ(treeState(bundle), before);
    EXPECT_TRUE(fixture.leftovers().empty());
    EXPECT_EQ(fixture.journalRecords(), 0u);
}

TEST(ProjectBundleSave, FailuresWhileBuildingRemoveTheTemporaryPackageAndItsRecord)
{
    SaveFixture fixture;
    auto outside = fixture.source("clip.mov");
    auto project = Project(fileURL(outside), 3, fixture.preferences);
    auto prepared = ProjectBundleIO::prepareSaveDestination(fixture.package(), std::nullopt);
    std::filesystem::remove(outside);
    try {
        fixture.save(documentFor(project), fixture.package(), ProjectBundleSaveIntent::independentCopy, prepared);
        ADD_FAILURE() << "the save succeeded";
    } catch (const ProjectBundleError& error) {
        EXPECT_EQ(error.kind(), Kind::missingMedia);
        EXPECT_EQ(error.name(), "clip.mov");
    }
    EXPECT_TRUE(namesIn(fixture.projects).empty());
    EXPECT_EQ(fixture.journalRecords(), 0u);

    // An edited screenshot without its image.
    auto shot = Project(fileURL(fixture.source("shot.png")), 0, fixture.preferences);
    shot.mediaKind = MediaKind::screenshot;
    auto document = documentFor(shot);
    document.editorState.screenshotImageModified = true;
    EXPECT_EQ(bundleErrorKind([&] { fixture.save(document, fixture.package()); }), Kind::imageWriteFailed);
    EXPECT_TRUE(namesIn(fixture.projects).empty());
    EXPECT_EQ(fixture.journalRecords(), 0u);
}

TEST(ProjectBundleSave, AFullVolumeFailsWithTheOutOfSpaceErrorAboutThePackageAndKeepsThePreviousOne)
{
    SaveFixture fixture;
    auto small = Project(fileURL(fixture.source("clip.mov", "video")), 3, fixture.preferences);
    auto large = Project(fileURL(fixture.source("long take.mov", std::string(1 << 20, 'v'))), 3, fixture.preferences);
    auto run = TmpfsVolumeRun::run(256 * 1024, [&](const std::filesystem::path& volume, VolumeObservations& seen) {
        auto package = fileURL(volume / "Demo.kestrovane");
        fixture.save(documentFor(small), package);
        noteWriteOutcome(seen, [&] { fixture.save(documentFor(large), package); });
        seen["package"] = package.path();
        seen["reopened"] = contentOf(ProjectBundleIO::load(package, fixture.preferences).project.sourceVideoURL.path());
        auto names = namesIn(volume);
        seen["entries"] = std::accumulate(names.begin(), names.end(), std::string(), [](std::string all, const std::string& name) {
            return all.empty() ? name : all + "," + name;
        });
        seen["journal records"] = std::to_string(fixture.journalRecords());
    });
    if (run.problem)
        GTEST_SKIP() << "no small volume to fill: " << *run.problem;
    auto& seen = run.observations;
    EXPECT_FALSE(seen.contains("uncaught")) << seen["uncaught"];
    EXPECT_EQ(seen["outcome"], "fileWriteOutOfSpace");
    EXPECT_EQ(seen["message"], "The file “Demo.kestrovane” couldn’t be saved because there isn’t enough space.");
    EXPECT_EQ(seen["file"], seen["package"]);
    EXPECT_EQ(seen["errno"], std::to_string(ENOSPC));
    // The system's own error still says which file inside the temporary package did not fit.
    EXPECT_NE(seen["underlying"].find("long take.mov"), std::string::npos) << seen["underlying"];
    EXPECT_EQ(seen["reopened"], "video");
    EXPECT_EQ(seen["entries"], "Demo.kestrovane");
    EXPECT_EQ(seen["journal records"], "0");
}

TEST(ProjectBundleSave, WriteErrorsNameTheirFileAndRunningOutOfRoomIsAlwaysTheOutOfSpaceError)
{
    struct Case {
        const char* name;
        int errorNumber;
        bool outOfSpace;
    };
    const std::vector<Case> cases {
        { "volume full", ENOSPC, true },
        { "quota used up", EDQUOT, true },
        { "device failure", EIO, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SaveFixture fixture;
        auto project = Project(fileURL(fixture.source("clip.mov", "video")), 3, fixture.preferences);
        fixture.save(documentFor(project), fixture.package());
        FaultInjectingFileSystem fileSystem;
        fileSystem.fail(FileCall::write, testCase.errorNumber, -1);
        try {
            fixture.save(documentFor(project), fixture.package(), ProjectBundleSaveIntent::independentCopy, std::nullopt, std::nullopt, {},
                nullptr, fileSystem);
            ADD_FAILURE() << "the save succeeded";
        } catch (const FileError& error) {
            EXPECT_TRUE(testCase.outOfSpace) << error.what();
            EXPECT_EQ(error.fileCode(), FileError::Code::fileWriteOutOfSpace);
            EXPECT_EQ(error.file(), fixture.package().path());
        } catch (const PosixError& error) {
            EXPECT_FALSE(testCase.outOfSpace) << error.what();
            EXPECT_EQ(error.errorNumber(), testCase.errorNumber);
            EXPECT_NE(error.message().find(fixture.projects.native() + "/"), std::string::npos) << error.message();
        }
        EXPECT_EQ(contentOf(ProjectBundleIO::load(fixture.package(), fixture.preferences).project.sourceVideoURL.path()), "video");
        EXPECT_TRUE(fixture.leftovers().empty());
        EXPECT_EQ(fixture.journalRecords(), 0u);
    }
}

TEST(ProjectBundleSave, ARootlessMediaUrlIsRefusedAndTheFileItsPathSpellsIsNeverCopied)
{
    SaveFixture fixture;
    auto clip = fixture.source("clip.mov", "video");
    // "file:a" followed by the clip's absolute path: read with a host, it would name the clip itself.
    auto rootless = *Url::fromString("file:a" + fileURL(clip).encodedPath());
    EXPECT_EQ(bundleErrorKind([&] { fixture.save(documentFor(Project(rootless, 3, fixture.preferences)), fixture.package()); }),
        Kind::invalidSaveDestination);
    EXPECT_TRUE(namesIn(fixture.projects).empty());
    EXPECT_EQ(fixture.journalRecords(), 0u);
}

TEST(ProjectBundleSave, AnEditedScreenshotIsSavedAsTheScreenshotImage)
{
    SaveFixture fixture;
    auto shot = Project(fileURL(fixture.source("shot.png")), 0, fixture.preferences);
    shot.mediaKind = MediaKind::screenshot;
    shot.sourceImageURL = shot.sourceVideoURL;
    auto document = documentFor(shot);
    document.editorState.screenshotImageModified = true;
    QImage image(6, 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(qRgba(1, 2, 3, 255));

    auto saved = fixture.save(document, fixture.package(), ProjectBundleSaveIntent::independentCopy, std::nullopt, std::nullopt, {}, &image);

    auto expected = (fixture.projects / "Demo.kestrovane/media/screenshot.png").native();
    EXPECT_EQ(saved.sourceVideoURL.path(), expected);
    EXPECT_EQ(saved.sourceImageURL->path(), expected);
    EXPECT_EQ(namesIn(fixture.projects / "Demo.kestrovane/media"), std::vector<std::string> { "screenshot.png" });
}

TEST(ProjectBundleSave, AnAssetChangedSinceTheLoadIsRefused)
{
    SaveFixture fixture;
    auto project = Project(fileURL(fixture.source("clip.mov", "video")), 3, fixture.preferences);
    fixture.save(documentFor(project), fixture.package());
    auto loaded = ProjectBundleIO::load(fixture.package(), fixture.preferences).project;
    auto bundle = fixture.projects / "Demo.kestrovane";
    auto prepared = ProjectBundleIO::prepareSaveDestination(fixture.package(), std::nullopt);
    std::ofstream(bundle / "media/clip.mov", std::ios::app) << "changed";

    EXPECT_TRUE(refusesAsInvalidDestination([&] {
        fixture.save(documentFor(loaded), fixture.package(), ProjectBundleSaveIntent::inPlace, prepared);
    }));
    EXPECT_TRUE(fixture.leftovers().empty());
    EXPECT_EQ(fixture.journalRecords(), 0u);
}

TEST(ProjectBundleSave, QueuedSavesProceedOnlyOverWhatTheyWereQueuedAgainstOrTheirPredecessor)
{
    SaveFixture fixture;
    auto project = Project(fileURL(fixture.source("clip.mov", "video")), 3, fixture.preferences);
    fixture.save(documentFor(project), fixture.package());
    auto first = ProjectBundleIO::prepareSaveDestination(fixture.package(), std::nullopt);
    auto second = ProjectBundleIO::prepareSaveDestination(fixture.package(), std::nullopt);

    auto saved = fixture.save(documentFor(project), fixture.package(), ProjectBundleSaveIntent::independentCopy, first);
    // The second was queued against the package the first replaced; the first's result lets it through.
    EXPECT_TRUE(refusesAsInvalidDestination([&] {
        fixture.save(documentFor(project), fixture.package(), ProjectBundleSaveIntent::independentCopy, second);
    }));
    EXPECT_NO_THROW(fixture.save(documentFor(project), fixture.package(), ProjectBundleSaveIntent::independentCopy, second,
        saved.validatedVersion.snapshot));

    // Another program changes the package after the request was queued.
    auto third = ProjectBundleIO::prepareSaveDestination(fixture.package(), std::nullopt);
    std::ofstream(fixture.projects / "Demo.kestrovane/notes.txt") << "edited elsewhere";
    auto names = namesIn(fixture.projects);
    EXPECT_TRUE(refusesAsInvalidDestination([&] {
        fixture.save(documentFor(project), fixture.package(), ProjectBundleSaveIntent::independentCopy, third);
    }));
    EXPECT_EQ(namesIn(fixture.projects), names);
    EXPECT_EQ(fixture.journalRecords(), 0u);
}

TEST(ProjectBundleSave, APreparedDestinationWhoseFolderWasRepointedIsRefusedBeforeAnythingIsMade)
{
    SaveFixture fixture;
    auto real = fixture.folder / "real";
    auto other = fixture.folder / "other";
    std::filesystem::create_directories(real);
    std::filesystem::create_directories(other);
    auto link = fixture.projects / "via";
    std::filesystem::create_directory_symlink(real, link);
    auto requested = fileURL(link / "Demo.kestrovane");
    auto prepared = ProjectBundleIO::prepareSaveDestination(requested, std::nullopt);
    std::filesystem::remove(link);
    std::filesystem::create_directory_symlink(other, link);
    auto project = Project(fileURL(fixture.source("clip.mov")), 3, fixture.preferences);

    EXPECT_TRUE(refusesAsInvalidDestination([&] {
        fixture.save(documentFor(project), requested, ProjectBundleSaveIntent::independentCopy, prepared);
    }));
    EXPECT_TRUE(namesIn(real).empty());
    EXPECT_TRUE(namesIn(other).empty());
    EXPECT_EQ(fixture.journalRecords(), 0u);
}

TEST(ProjectBundleSave, InPlaceSavesOfTheLoadedPackageTryToCloneItsAssetsAndCopiesNever)
{
    SaveFixture fixture;
    auto project = Project(fileURL(fixture.source("clip.mov", "video")), 3, fixture.preferences);
    fixture.save(documentFor(project), fixture.package());
    struct Case {
        const char* name;
        ProjectBundleSaveIntent intent;
        bool clones;
    };
    for (const auto& testCase : { Case { "in place", ProjectBundleSaveIntent::inPlace, true },
             Case { "independent copy", ProjectBundleSaveIntent::independentCopy, false } }) {
        SCOPED_TRACE(testCase.name);
        auto loaded = ProjectBundleIO::load(fixture.package(), fixture.preferences).project;
        FaultInjectingFileSystem fileSystem;
        auto saved = fixture.save(documentFor(loaded), fixture.package(), testCase.intent, std::nullopt, std::nullopt,
            ProjectSaveInputLeaseHandoff::bundleAssetReadLeases(loaded), nullptr, fileSystem);
        EXPECT_EQ(fileSystem.calls(FileCall::clone) > 0, testCase.clones);
        EXPECT_EQ(contentOf(saved.sourceVideoURL.path()), "video");
    }
}

TEST(ProjectBundleSave, AnInPlaceSaveWithoutClonesCarriesUnchangedMediaByALinkAndACopyStaysACopy)
{
    struct Case {
        const char* name;
        ProjectBundleSaveIntent intent;
        bool links;
    };
    for (const auto& testCase : { Case { "in place", ProjectBundleSaveIntent::inPlace, true },
             Case { "independent copy", ProjectBundleSaveIntent::independentCopy, false } }) {
        SCOPED_TRACE(testCase.name);
        SaveFixture fixture;
        auto project = Project(fileURL(fixture.source("clip.mov", "video")), 3, fixture.preferences);
        project.look.canvasCustomBackgroundURLs = { fileURL(fixture.source("sky.png", "sky")) };
        fixture.save(documentFor(project), fixture.package());
        auto bundle = fixture.projects / "Demo.kestrovane";
        auto before = statusOf(bundle / "media/clip.mov");
        auto loaded = ProjectBundleIO::load(fixture.package(), fixture.preferences).project;
        // One new background from elsewhere: that one is copied in whatever the intent.
        loaded.look.canvasCustomBackgroundURLs.push_back(fileURL(fixture.source("sea.png", "sea")));
        FaultInjectingFileSystem fileSystem;

        auto saved = fixture.save(documentFor(loaded), fixture.package(), testCase.intent, std::nullopt, std::nullopt,
            ProjectSaveInputLeaseHandoff::bundleAssetReadLeases(loaded), nullptr, fileSystem);

        auto after = statusOf(saved.sourceVideoURL.path());
        EXPECT_EQ(after.st_ino == before.st_ino, testCase.links);
        EXPECT_EQ(fileSystem.calls(FileCall::link), testCase.links ? 2 : 0); // the clip and the unchanged background
        EXPECT_EQ(after.st_nlink, 1u); // the package it replaced is gone
        EXPECT_EQ(contentOf(saved.sourceVideoURL.path()), "video");
        EXPECT_EQ(contentOf(bundle / "backgrounds/sky.png"), "sky");
        EXPECT_EQ(contentOf(bundle / "backgrounds/sea.png"), "sea");
        EXPECT_EQ(statusOf(bundle / "backgrounds/sea.png").st_nlink, 1u);
        EXPECT_TRUE(fixture.leftovers().empty());
        EXPECT_EQ(fixture.journalRecords(), 0u);
        // What the save answered is what a later look at the package finds.
        EXPECT_EQ(ProjectBundleIO::prepareSaveDestination(fixture.package(), std::nullopt).enqueueSnapshot, saved.validatedVersion.snapshot);
    }
}

TEST(ProjectBundleSave, AfterALinkedSaveAnEditMakesANewFileAndTheSharedOneKeepsItsBytes)
{
    SaveFixture fixture;
    auto shot = Project(fileURL(fixture.source("shot.png", "first picture")), 0, fixture.preferences);
    shot.mediaKind = MediaKind::screenshot;
    shot.sourceImageURL = shot.sourceVideoURL;
    fixture.save(documentFor(shot), fixture.package());
    auto media = fixture.projects / "Demo.kestrovane/media/shot.png";
    auto loaded = ProjectBundleIO::load(fixture.package(), fixture.preferences).project;
    fixture.save(documentFor(loaded), fixture.package(), ProjectBundleSaveIntent::inPlace, std::nullopt, std::nullopt,
        ProjectSaveInputLeaseHandoff::bundleAssetReadLeases(loaded));
    const auto shared = statusOf(media);
    auto held = FileSystem::real().openAt(AT_FDCWD, media.native(), O_RDONLY | O_CLOEXEC);

    // The picture is edited and saved in place again.
    loaded = ProjectBundleIO::load(fixture.package(), fixture.preferences).project;
    auto document = documentFor(loaded);
    document.editorState.screenshotImageModified = true;
    QImage image(6, 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(qRgba(1, 2, 3, 255));
    auto saved = fixture.save(document, fixture.package(), ProjectBundleSaveIntent::inPlace, std::nullopt, std::nullopt,
        ProjectSaveInputLeaseHandoff::bundleAssetReadLeases(loaded), &image);

    EXPECT_NE(statusOf(saved.sourceVideoURL.path()).st_ino, shared.st_ino);
    std::string bytes(64, '\0');
    bytes.resize(static_cast<std::size_t>(::pread(held.get(), bytes.data(), bytes.size(), 0)));
    EXPECT_EQ(bytes, "first picture");
    struct stat heldStatus {};
    ASSERT_EQ(::fstat(held.get(), &heldStatus), 0);
    EXPECT_EQ(heldStatus.st_mtim.tv_nsec, shared.st_mtim.tv_nsec);
    EXPECT_EQ(heldStatus.st_size, shared.st_size);
}

TEST(ProjectBundleSave, OpeningAndSavingWithoutEditsLeavesTheCursorTrackAsItWas)
{
    SaveFixture fixture;
    auto project = Project(fileURL(fixture.source("clip.mov", "video")), 12, fixture.preferences);
    // The pointer stops two seconds into a twelve-second clip; opening holds it there two seconds more.
    std::vector<CursorSample> samples;
    for (int index = 0; index <= 120; ++index)
        samples.push_back({ index / 60.0, 0.2 + index * 0.004, 0.4, false, CursorKind::pointer, std::nullopt });
    project.cursorRecording = CursorRecording(60, { 1920, 1080 }, { 1920, 1080 }, std::nullopt, samples);
    fixture.save(documentFor(project), fixture.package());
    const auto document = fixture.projects / "Demo.kestrovane" / "project.json";
    const std::string first = contentOf(document);

    // Each save syncs a whole package: three rounds show what five would (the readers' own tests run five).
    for (int cycle = 1; cycle <= 3; ++cycle) {
        SCOPED_TRACE(cycle);
        auto loaded = ProjectBundleIO::load(fixture.package(), fixture.preferences);
        ASSERT_TRUE(loaded.project.cursorRecording);
        EXPECT_EQ(loaded.project.cursorRecording->samples().back().timestamp, 4.0);
        fixture.save(documentFor(loaded.project), fixture.package(), ProjectBundleSaveIntent::inPlace, std::nullopt, std::nullopt,
            ProjectSaveInputLeaseHandoff::bundleAssetReadLeases(loaded.project));
        const std::string saved = contentOf(document);
        // Large texts are compared without printing them.
        EXPECT_TRUE(saved == first) << saved.size() << " bytes after " << first.size();
    }
}

TEST(ProjectBundleSave, TheTemporaryPackageIsFlushedInItsFixedOrder)
{
    SaveFixture fixture;
    auto project = Project(fileURL(fixture.source("clip.mov")), 3, fixture.preferences);
    std::vector<Target> seen;
    CallHookFileSystem fileSystem;
    fileSystem.onSync = [&](const std::filesystem::path& flushed) {
        if (auto target = temporaryPackageEntry(flushed))
            seen.push_back(*target);
    };
    auto to = fixture.package();
    ProjectBundleIO::save(documentFor(project), nullptr, to, ProjectBundleSaveIntent::independentCopy, std::nullopt, std::nullopt, {},
        fixture.environment(), fileSystem);
    // Copying flushes each copy on its own first; the package is flushed whole from its project file to its root.
    auto projectFile = std::find(seen.begin(), seen.end(), Target::regularFile("project.json"));
    auto root = std::find(projectFile, seen.end(), Target::root());
    ASSERT_NE(root, seen.end());
    EXPECT_EQ(std::vector<Target>(projectFile, root + 1), (std::vector<Target> { Target::regularFile("project.json"),
                                                              Target::regularFile("media/clip.mov"), Target::managedDirectory("media"),
                                                              Target::managedDirectory("backgrounds"), Target::root() }));
}

std::string describe(const Target& target)
{
    if (auto* file = std::get_if<Target::RegularFile>(&target.value))
        return "file " + file->path;
    if (auto* folder = std::get_if<Target::ManagedDirectory>(&target.value))
        return "folder " + folder->name;
    return "root";
}

// Saved in place where no clone can be made (as on ext4), the media is linked; the link, the copy of
// the preserved items and the root's metadata flush nothing of their own, so the package's one flush
// after its last file is what puts the linked media and its folder on disk, before the install.
TEST(ProjectBundleSave, TheLinkedMediaReachesTheDiskWithThePackageBeforeTheInstall)
{
    SaveFixture fixture;
    auto project = Project(fileURL(fixture.source("clip.mov", "video")), 3, fixture.preferences);
    fixture.save(documentFor(project), fixture.package());
    std::ofstream(fixture.projects / "Demo.kestrovane" / "notes.txt") << "kept";
    auto loaded = ProjectBundleIO::load(fixture.package(), fixture.preferences);

    std::vector<std::string> events;
    CallHookFileSystem fileSystem;
    fileSystem.fail(FileCall::clone, EOPNOTSUPP, -1);
    fileSystem.onCall = [&](FileCall call, std::string_view) {
        if (call == FileCall::link || call == FileCall::renameExchange)
            events.emplace_back(fileCallName(call));
    };
    fileSystem.onSync = [&](const std::filesystem::path& flushed) {
        if (auto target = temporaryPackageEntry(flushed))
            events.push_back(describe(*target));
    };
    fixture.save(documentFor(loaded.project), fixture.package(), ProjectBundleSaveIntent::inPlace, std::nullopt, std::nullopt,
        ProjectSaveInputLeaseHandoff::bundleAssetReadLeases(loaded.project), nullptr, fileSystem);

    EXPECT_EQ(events, (std::vector<std::string> { "file notes.txt", "link", "file project.json", "file media/clip.mov", "folder media",
                          "folder backgrounds", "root", "renameExchange" }));
    EXPECT_EQ(statusOf(fixture.projects / "Demo.kestrovane" / "media" / "clip.mov").st_nlink, 1u);
    EXPECT_EQ(contentOf(fixture.projects / "Demo.kestrovane" / "media" / "clip.mov"), "video");
    EXPECT_EQ(contentOf(fixture.projects / "Demo.kestrovane" / "notes.txt"), "kept");
}

// Once the journal records the temporary package, the registry hands it over and drops it with its next
// write: a power failure right after a save may leave the registry naming the temporary, which is gone
// by then. The next launch moves the name into the journal, finds nothing there and clears it, and
// ends where the save ended.
TEST(ProjectBundleSave, ATemporaryTheRegistryStillNamesAfterASaveIsClearedAtTheNextLaunch)
{
    SaveFixture fixture;
    auto project = Project(fileURL(fixture.source("clip.mov", "video")), 3, fixture.preferences);
    fixture.save(documentFor(project), fixture.package());
    auto loaded = ProjectBundleIO::load(fixture.package(), fixture.preferences);
    fixture.save(documentFor(loaded.project), fixture.package(), ProjectBundleSaveIntent::inPlace, std::nullopt, std::nullopt,
        ProjectSaveInputLeaseHandoff::bundleAssetReadLeases(loaded.project));
    const auto installed = treeState(fixture.projects / "Demo.kestrovane");

    UserDefaults afterACrash(fixture.defaults.file());
    auto pending = DurableOutputFile::pendingTemporaryPaths(afterACrash);
    ASSERT_EQ(pending.size(), 1u) << "the first save's temporary goes with the second save's registration";
    EXPECT_TRUE(namesTemporaryPackage(pending.front()));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(pending.front())));
    EXPECT_EQ(fixture.journalRecords(), 0u);

    auto journal = fixture.journal();
    EXPECT_TRUE(DurableOutputFile::migrateLegacyTemporaryPaths(pending, *journal, afterACrash).empty());
    auto swept = journal->sweep(journal->recordsSnapshot());
    EXPECT_TRUE(swept.preservedPaths.empty());
    EXPECT_TRUE(journal->recordsSnapshot().empty());
    EXPECT_TRUE(DurableOutputFile::pendingTemporaryPaths(afterACrash).empty());
    EXPECT_TRUE(fixture.leftovers().empty());
    EXPECT_EQ(treeState(fixture.projects / "Demo.kestrovane"), installed);
    EXPECT_EQ(ProjectBundleIO::load(fixture.package(), fixture.preferences).project.sourceVideoURL, loaded.project.sourceVideoURL);
}

// The last journal write of an in-place save drops the clean-up record once the earlier package, its
// claim and its holding folder are gone, and is the only one not flushed. The journal a power failure
// right after the save may then leave, the one before that write, the next launch's sweep settles into
// the state the save ended in.
TEST(ProjectBundleSave, ACrashThatUndoesTheSavesLastJournalWriteIsSettledAtTheNextLaunch)
{
    SaveFixture fixture;
    auto project = Project(fileURL(fixture.source("clip.mov", "video")), 3, fixture.preferences);
    fixture.save(documentFor(project), fixture.package());
    auto loaded = ProjectBundleIO::load(fixture.package(), fixture.preferences);

    const auto journalFile = fixture.journalFile();
    const auto journalFolder = std::filesystem::weakly_canonical(journalFile.parent_path());
    std::vector<std::string> steps;
    std::string beforeTheLastWrite;
    CallHookFileSystem journalFiles;
    journalFiles.onCall = [&](FileCall call, std::string_view name) {
        if (call == FileCall::rename && name.starts_with(".temporary-items-v1.json.")) {
            beforeTheLastWrite = contentOf(journalFile);
            steps.emplace_back("write");
        }
    };
    journalFiles.onSync = [&](const std::filesystem::path& flushed) {
        if (flushed == journalFolder)
            steps.emplace_back("flush");
    };
    DurableTemporaryJournal journal(journalFile, DurableTemporaryJournal::StoragePurpose::projectRecovery, &fixture.lease, journalFiles);
    auto environment = fixture.environment();
    environment.durableTemporaryJournal = &journal;
    ProjectBundleIO::save(documentFor(loaded.project), nullptr, fixture.package(), ProjectBundleSaveIntent::inPlace,
        ProjectBundleIO::prepareSaveDestination(fixture.package(), std::nullopt), std::nullopt,
        ProjectSaveInputLeaseHandoff::bundleAssetReadLeases(loaded.project), environment, FileSystem::real());

    std::vector<std::string> expected;
    for (std::size_t write = 1; write < steps.size() / 2 + 1; ++write)
        expected.insert(expected.end(), { "write", "flush" });
    expected.emplace_back("write");
    EXPECT_EQ(steps, expected);
    EXPECT_TRUE(journal.recordsSnapshot().empty());
    const auto installed = treeState(fixture.projects / "Demo.kestrovane");

    writeFile(journalFile, beforeTheLastWrite);
    auto afterACrash = fixture.journal();
    ASSERT_EQ(afterACrash->recordsSnapshot().size(), 1u);
    auto swept = afterACrash->sweep(afterACrash->recordsSnapshot());
    EXPECT_TRUE(swept.preservedPaths.empty());
    EXPECT_TRUE(afterACrash->recordsSnapshot().empty());
    EXPECT_TRUE(fixture.leftovers().empty());
    EXPECT_EQ(treeState(fixture.projects / "Demo.kestrovane"), installed);
}

// The real file system, which counts the flushes of each entry of the temporary package and fails a
// chosen flush of a chosen entry as a disk would.
class PackageFlushes : public FaultInjectingFileSystem {
public:
    struct Failure {
        Target target;
        int flush; // the entry's how-manieth flush, from 1
        int errorNumber;
    };

    explicit PackageFlushes(std::vector<Failure> failures = {})
        : m_failures(std::move(failures))
    {
    }

    void sync(int fd) override
    {
        auto path = fdPath(fd);
        if (auto target = path ? temporaryPackageEntry(*path) : std::nullopt) {
            int flush = ++m_counts[describe(*target)];
            for (const auto& failure : m_failures) {
                if (failure.target == *target && failure.flush == flush)
                    throw PosixError(failure.errorNumber, "flush", path->native());
            }
        }
        FaultInjectingFileSystem::sync(fd);
    }

    int flushes(const Target& target) { return m_counts[describe(target)]; }

private:
    std::vector<Failure> m_failures;
    std::map<std::string, int> m_counts;
};

TEST(ProjectBundleSave, AFailedFlushOfTheFinishedPackageFailsTheSaveWithItsErrorAndKeepsThePackage)
{
    struct Case {
        std::string name;
        std::vector<std::pair<Target, int>> failures; // each at its last flush: the package's own, before the install
        int errorNumber; // the one reported: of the first entry in the package's flush order
        std::string names;
    };
    const std::vector<Case> cases {
        { "a media file", { { Target::regularFile("media/clip.mov"), EIO } }, EIO, "media/clip.mov" },
        { "the backgrounds folder", { { Target::managedDirectory("backgrounds"), EIO } }, EIO, "backgrounds" },
        { "the media folder and the project file", { { Target::managedDirectory("media"), ENOSPC }, { Target::regularFile("project.json"), EIO } },
            EIO, "project.json" },
        { "the package folder, out of room", { { Target::root(), ENOSPC } }, ENOSPC, "" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SaveFixture fixture;
        auto project = Project(fileURL(fixture.source("clip.mov", "video")), 3, fixture.preferences);
        auto saveAgain = [&](FileSystem& fileSystem) {
            fixture.save(documentFor(project), fixture.package(), ProjectBundleSaveIntent::independentCopy, std::nullopt, std::nullopt, {},
                nullptr, fileSystem);
        };
        fixture.save(documentFor(project), fixture.package());
        PackageFlushes counting;
        saveAgain(counting);
        std::vector<PackageFlushes::Failure> failures;
        for (const auto& [target, errorNumber] : testCase.failures)
            failures.push_back({ target, counting.flushes(target), errorNumber });

        const auto bundle = fixture.projects / "Demo.kestrovane";
        const auto before = treeState(bundle);
        PackageFlushes failing(failures);
        try {
            saveAgain(failing);
            ADD_FAILURE() << "the save succeeded";
        } catch (const FileError& error) {
            EXPECT_EQ(testCase.errorNumber, ENOSPC) << error.what();
            EXPECT_EQ(error.fileCode(), FileError::Code::fileWriteOutOfSpace);
            EXPECT_EQ(error.file(), fixture.package().path());
        } catch (const PosixError& error) {
            // Running out of room is always the out-of-space error about the package.
            EXPECT_NE(testCase.errorNumber, ENOSPC) << error.what();
            EXPECT_EQ(error.errorNumber(), testCase.errorNumber) << error.what();
            EXPECT_NE(error.message().find(".tmp.kestrovane/" + testCase.names), std::string::npos) << error.message();
        }
        EXPECT_EQ(treeState(bundle), before);
        EXPECT_EQ(contentOf(ProjectBundleIO::load(fixture.package(), fixture.preferences).project.sourceVideoURL.path()), "video");
        EXPECT_TRUE(fixture.leftovers().empty());
        EXPECT_EQ(fixture.journalRecords(), 0u);
    }
}

TEST(ProjectBundleSave, AFailureAfterTheInstallLeavesThePackageAndReportsAnUnknownOutcome)
{
    SaveFixture fixture;
    auto project = Project(fileURL(fixture.source("clip.mov", "video")), 3, fixture.preferences);
    fixture.save(documentFor(project), fixture.package());
    auto bundle = fixture.projects / "Demo.kestrovane";
    CallHookFileSystem fileSystem;
    ProjectBundleCommitMoments commit { fileSystem, namesTemporaryPackage, bundle };
    std::vector<std::string> phases;
    commit.afterTheInstallRename(FileCall::renameExchange, [&] { phases.push_back("after the swap"); });
    commit.beforeTheCleanUp([&] {
        phases.push_back("verified, before the clean-up");
        // The installed package loses a file once the commit has verified it.
        std::filesystem::remove(bundle / "media/clip.mov");
    });
    auto to = fixture.package();
    try {
        ProjectBundleIO::save(documentFor(project), nullptr, to, ProjectBundleSaveIntent::independentCopy, std::nullopt, std::nullopt, {},
            fixture.environment(), fileSystem);
        ADD_FAILURE() << "the save succeeded";
    } catch (const ProjectBundleError& error) {
        EXPECT_EQ(error.kind(), Kind::saveOutcomeUnknown);
        EXPECT_EQ(error.destination().path(), bundle.native());
        EXPECT_FALSE(error.recovery());
    }
    EXPECT_EQ(phases.size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(bundle / "project.json"));
}

TEST(ProjectBundleSave, TheMainExecutorInvokerRunsTheCallThereAndHandsBackItsFailure)
{
    ManualClock clock;
    MainExecutor executor(clock);
    auto invoke = ProjectBundleIO::mainExecutorInvoker(executor);
    std::thread::id ranOn;
    invoke([&] { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(ranOn, std::this_thread::get_id()) << "on the executor's own thread it runs at once";

    std::atomic<bool> finished = false;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            invoke([&] {
                ranOn = std::this_thread::get_id();
                throw ProjectBundleError::invalidSaveDestination();
            });
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
        executor.post([] {});
    });
    EXPECT_TRUE(executor.runUntil([&] { return finished.load(); }, 10));
    worker.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(refusesAsInvalidDestination([&] { std::rethrow_exception(failure); }));
}

}
