#include "app/storage/package/ProjectSaveInputLeaseHandoff.h"

#include "app/model/project/Project.h"
#include "app/storage/package/ProjectBundleAssetReadLease.h"
#include "app/storage/package/ProjectSaveCommitToken.h"
#include "app/storage/package/QueuedProjectSaveRequest.h"
#include "app/storage/tests/ProjectBundleTestSupport.h"
#include "app/storage/tests/ProjectPackageFixture.h"
#include "tests/support/FaultInjectingFileSystem.h"

namespace projectSaveInputLeaseHandoffTests {

using namespace kestrovane;
using namespace kestrovane::test;
namespace Handoff = ProjectSaveInputLeaseHandoff;
using Rebase = Handoff::BundleInputRebase;
using Lease = ExportOutputPathRegistry::ProtectedInputLease;
using Spec = ExportOutputPathRegistry::ProtectedInputSpec;
using Role = Spec::Role;

namespace {

Url inPackage(const std::string& package, const std::string& relative)
{
    return Url::fileUrl("/projects/" + package + ".kestrovane/" + relative);
}

// A package's provenance as a load would record it, with the given assets ("media/clip.mov").
ProjectBundleSourceProvenance provenanceOf(const std::string& package, const std::vector<std::string>& assets)
{
    ProjectBundleSourceProvenance provenance;
    provenance.bundleURL = Url::fileUrl("/projects/" + package + ".kestrovane");
    for (const auto& relative : assets) {
        auto slash = relative.find('/');
        ProjectBundleSourceProvenance::Asset asset { relative.substr(0, slash), relative.substr(slash + 1), {}, std::nullopt };
        provenance.assetsByCanonicalPath.emplace(
            ProjectBundleSourceProvenance::canonicalAssetPath(provenance.bundleURL, asset.directoryName, asset.fileName), asset);
    }
    return provenance;
}

// A rebase that moves every asset to the same name in the other package.
Rebase sameNames(const ProjectBundleSourceProvenance& from, const ProjectBundleSourceProvenance& to)
{
    Rebase rebase { from, to, {} };
    for (const auto& asset : from.allAssets()) {
        auto moved = to.bundleURL.appendingPathComponent(asset.directoryName).appendingPathComponent(asset.fileName);
        rebase.installedURLBySourcePath.emplace(
            ProjectBundleSourceProvenance::canonicalAssetPath(from.bundleURL, asset.directoryName, asset.fileName), moved);
    }
    return rebase;
}

Project projectIn(const std::string& package, const ProjectBundleSourceProvenance& provenance)
{
    TemporaryPreferences preferences;
    auto project = Project(inPackage(package, "media/clip.mov"), 3, *preferences.defaults);
    project.look.canvasCustomBackgroundURLs = { inPackage(package, "backgrounds/sky.png"), Url::fileUrl("/pictures/sea.png") };
    project.look.canvasCustomBackgroundURL = inPackage(package, "backgrounds/sky.png");
    project.bundleSourceProvenance = std::make_shared<const ProjectBundleSourceProvenance>(provenance);
    return project;
}

Lease lease(const std::string& path, Role role, std::optional<Uuid> queue, std::uint64_t generation)
{
    return { path, role == Role::projectBundle, std::nullopt, queue, role, generation };
}

const std::vector<std::string> assets { "backgrounds/sky.png", "media/clip.mov" };

}

TEST(ProjectSaveInputLeaseHandoff, InputSpecsFollowTheSaveInputsWithoutMergingDuplicates)
{
    TemporaryPreferences preferences;
    auto queue = Uuid::random();
    auto project = Project(Url::fileUrl("/movies/clip.mov"), 2, *preferences.defaults);
    EXPECT_EQ(Handoff::inputSpecs(project, queue).size(), 1u);

    project.look.canvasCustomBackgroundURLs = { Url::fileUrl("/pictures/sky.png"), Url::fileUrl("/pictures/sky.png") };
    auto specs = Handoff::inputSpecs(project, queue);
    ASSERT_EQ(specs.size(), project.saveInputReferences(false).size());
    for (const auto& spec : specs) {
        EXPECT_EQ(spec.projectSaveQueueID, queue);
        EXPECT_EQ(spec.role, Role::input);
        EXPECT_FALSE(spec.protectsDescendants);
    }
    EXPECT_EQ(specs.front().url, project.sourceVideoURL);

    auto screenshot = Project(Url::fileUrl("/pictures/shot.png"), 0, *preferences.defaults);
    screenshot.mediaKind = MediaKind::screenshot;
    EXPECT_TRUE(Handoff::inputSpecs(screenshot, queue).empty()) << "the legacy still is not an input here";
}

TEST(ProjectSaveInputLeaseHandoff, AQueuedRequestIsRewrittenOntoTheNewestPackageThroughTheChain)
{
    auto queue = Uuid::random();
    auto a = provenanceOf("A", assets);
    auto b = provenanceOf("B", assets);
    auto c = provenanceOf("C", assets);
    auto afterFirst = Handoff::advancedRebases({}, sameNames(a, b));
    auto afterSecond = Handoff::advancedRebases(afterFirst, sameNames(b, c));
    ASSERT_EQ(afterSecond.size(), 2u);
    EXPECT_EQ(afterSecond[0], sameNames(b, c));
    EXPECT_EQ(afterSecond[1], sameNames(a, c));

    ProjectBundleIO::AssetReadLeases leases { { "/projects/A.kestrovane/media/clip.mov", nullptr } };
    ProjectSaveRequestSnapshot request { ProjectDocument::forSaving(projectIn("A", a), {}), nullptr, 9, {}, leases };
    request.inputSpecs = Handoff::inputSpecs(request.document.project, queue);

    auto rebased = Handoff::rebasedContent(request, afterSecond, queue);
    ASSERT_TRUE(rebased);
    const auto& project = rebased->document.project;
    EXPECT_EQ(project.sourceVideoURL, inPackage("C", "media/clip.mov"));
    EXPECT_EQ(project.look.canvasCustomBackgroundURL, inPackage("C", "backgrounds/sky.png"));
    EXPECT_EQ(project.look.canvasCustomBackgroundURLs,
        (std::vector<Url> { inPackage("C", "backgrounds/sky.png"), Url::fileUrl("/pictures/sea.png") }));
    EXPECT_EQ(*project.bundleSourceProvenance, c);
    EXPECT_EQ(rebased->inputSpecs, Handoff::inputSpecs(project, queue));
    EXPECT_NE(rebased->inputSpecs, request.inputSpecs);
    EXPECT_EQ(rebased->dirtyGeneration, 9u);
    EXPECT_EQ(rebased->bundleAssetReadLeasesByPath, leases);
}

TEST(ProjectSaveInputLeaseHandoff, RequestsWithoutAMatchingCompleteRebaseStayAsCaptured)
{
    TemporaryPreferences preferences;
    auto queue = Uuid::random();
    auto a = provenanceOf("A", assets);
    auto c = provenanceOf("C", assets);
    ProjectSaveRequestSnapshot request { ProjectDocument::forSaving(projectIn("A", a), {}) };

    EXPECT_FALSE(Handoff::rebasedContent(request, {}, queue));
    EXPECT_FALSE(Handoff::rebasedContent(request, { sameNames(provenanceOf("Z", assets), c) }, queue));

    // The first rebase from A lacks the video's move; a complete one behind it is not tried.
    auto lacking = sameNames(a, c);
    lacking.installedURLBySourcePath.erase("/projects/A.kestrovane/media/clip.mov");
    EXPECT_FALSE(Handoff::rebasedContent(request, { lacking, sameNames(a, c) }, queue));

    ProjectSaveRequestSnapshot outside { ProjectDocument::forSaving(Project(Url::fileUrl("/movies/clip.mov"), 1, *preferences.defaults), {}) };
    EXPECT_FALSE(Handoff::rebasedContent(outside, { sameNames(a, c) }, queue));
}

TEST(ProjectSaveInputLeaseHandoff, AdvancedRebasesComposeOnlyWholeChains)
{
    auto a = provenanceOf("A", assets);
    auto b = provenanceOf("B", assets);
    auto c = provenanceOf("C", assets);
    auto x = provenanceOf("X", { "media/clip.mov" });
    auto through = sameNames(b, c);

    EXPECT_TRUE(Handoff::advancedRebases({ sameNames(a, b) }, std::nullopt).empty());
    EXPECT_EQ(Handoff::advancedRebases({}, through), std::vector<Rebase> { through });

    // X moved one file to a name in B that the latest save did not move; A chains whole.
    auto broken = sameNames(x, b);
    broken.installedURLBySourcePath.begin()->second = inPackage("B", "media/other.mov");
    auto unrelated = sameNames(x, a);
    auto result = Handoff::advancedRebases({ broken, unrelated, sameNames(a, b) }, through);
    EXPECT_EQ(result, (std::vector<Rebase> { through, sameNames(a, c) }));
}

TEST(ProjectSaveInputLeaseHandoff, TransitionsMoveOnlyThisQueuesPackageLeases)
{
    auto queue = Uuid::random();
    auto installed = lease("/projects/b.kestrovane", Role::projectBundle, queue, 10);

    EXPECT_FALSE(Handoff::transition({ installed }, {}, queue));
    for (const auto& refused : { lease("/projects/b.kestrovane", Role::input, queue, 11),
             lease("/projects/b.kestrovane", Role::projectBundle, Uuid::random(), 11),
             lease("/projects/b.kestrovane", Role::projectBundle, std::nullopt, 11) }) {
        EXPECT_FALSE(Handoff::transition({}, { installed, refused }, queue));
    }

    auto alone = Handoff::transition({}, { installed }, queue);
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->leases, std::vector<Lease> { installed });
    EXPECT_TRUE(alone->releasedLeases.empty());

    auto input = lease("/projects/b.kestrovane", Role::input, queue, 1);
    auto superseded = lease("/projects/b.kestrovane", Role::projectBundle, queue, 2);
    auto elsewhere = lease("/projects/a.kestrovane", Role::projectBundle, queue, 3);
    auto moved = Handoff::transition({ input, superseded, elsewhere }, { installed }, queue);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->leases, (std::vector<Lease> { input, elsewhere, installed }));
    EXPECT_EQ(moved->releasedLeases, std::vector<Lease> { superseded });
}

TEST(ProjectSaveInputLeaseHandoff, LeasesCoverPackageAssetsAndAFailureClosesTheOnesOpened)
{
    ProjectPackageFixture package;
    auto project = package.writeAndLoadSample();
    project.look.canvasCustomBackgroundURLs.push_back(Url::fileUrl("/pictures/outside.png"));

    auto withoutPackage = project;
    withoutPackage.bundleSourceProvenance.reset();
    auto descriptorsBefore = openDescriptorCount();
    EXPECT_TRUE(Handoff::bundleAssetReadLeases(withoutPackage).empty());

    {
        auto leases = Handoff::bundleAssetReadLeases(project);
        EXPECT_EQ(leases.size(), 2u);
        EXPECT_TRUE(leases.contains(project.sourceVideoURL.standardizedPath()));
        EXPECT_EQ(openDescriptorCount(), descriptorsBefore + 2);
    }
    EXPECT_EQ(openDescriptorCount(), descriptorsBefore);

    // The video leases first; the changed background then fails the call.
    package.write("backgrounds/sky.png", "changed sky");
    EXPECT_TRUE(refusesAsInvalidDestination([&] { Handoff::bundleAssetReadLeases(project); }));
    EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
}

TEST(ProjectSaveInputLeaseHandoff, ReleasingTwiceClosesEachDescriptorOnce)
{
    ProjectPackageFixture package;
    package.write("media/clip.mov", "recording");
    package.writeDocument(ProjectPackageFixture::project("media/clip.mov"));
    auto project = ProjectBundleIO::load(package.bundleURL(), package.preferences()).project;
    auto descriptorsBefore = openDescriptorCount();
    ProjectSaveRequestSnapshot request { ProjectDocument::forSaving(project, {}), nullptr, 0, {}, Handoff::bundleAssetReadLeases(project) };
    auto copy = request;
    ASSERT_EQ(openDescriptorCount(), descriptorsBefore + 1);

    request.releaseBundleAssetReadLeases();
    EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
    // Another descriptor now takes the freed number; a second release must not close it.
    FileDescriptor other(::open(package.bundle().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    copy.releaseBundleAssetReadLeases();
    EXPECT_EQ(::fcntl(other.get(), F_GETFD), FD_CLOEXEC);
    ASSERT_EQ(copy.bundleAssetReadLeasesByPath.size(), 1u);
    EXPECT_TRUE(copy.bundleAssetReadLeasesByPath.begin()->second->isReleased());
}

TEST(ProjectSaveInputLeaseHandoff, RunningOutOfDescriptorsIsTheLeasesSystemError)
{
    ProjectPackageFixture package;
    auto project = package.writeAndLoadSample();
    auto descriptorsBefore = openDescriptorCount();
    FaultInjectingFileSystem fileSystem;
    fileSystem.fail(FileCall::open, EMFILE, 1, "sky.png");
    EXPECT_EQ(posixErrorNumber([&] { Handoff::bundleAssetReadLeases(project, fileSystem); }), EMFILE);
    EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
}

namespace {

// A save's result that moved the given source URLs to the given installed URLs.
ProjectBundleIO::SavedBundleURLs savedInto(const ProjectBundleSourceProvenance& installed, const std::vector<std::pair<Url, Url>>& moves)
{
    ProjectBundleIO::SavedBundleURLs saved;
    saved.bundleSourceProvenance = installed;
    for (const auto& [source, target] : moves)
        saved.managedAssetURLBySource.insert_or_assign(source, target);
    return saved;
}

}

TEST(ProjectSaveInputLeaseHandoff, ARebaseNeedsEveryOldAssetMovedOntoAnInstalledAsset)
{
    TemporaryPreferences preferences;
    auto a = provenanceOf("A", assets);
    auto b = provenanceOf("B", assets);
    auto project = projectIn("A", a);
    auto video = std::make_pair(inPackage("A", "media/clip.mov"), inPackage("B", "media/clip.mov"));
    auto sky = std::make_pair(inPackage("A", "backgrounds/sky.png"), inPackage("B", "backgrounds/sky.png"));
    auto outside = std::make_pair(Url::fileUrl("/pictures/sea.png"), inPackage("B", "backgrounds/sea.png"));

    auto rebase = Handoff::bundleInputRebase(project, savedInto(b, { video, sky, outside }));
    ASSERT_TRUE(rebase);
    EXPECT_EQ(*rebase, sameNames(a, b));

    auto withoutPackage = project;
    withoutPackage.bundleSourceProvenance.reset();
    EXPECT_FALSE(Handoff::bundleInputRebase(withoutPackage, savedInto(b, { video, sky })));
    EXPECT_FALSE(Handoff::bundleInputRebase(project, savedInto(b, { video }))) << "the background was not moved";
    EXPECT_FALSE(Handoff::bundleInputRebase(project, savedInto(b, { video, { sky.first, inPackage("B", "backgrounds/gone.png") } })))
        << "moved onto something the installed package does not hold";

    auto spelledTwice = *Url::fromString("file:///projects/A.kestrovane/media/./clip.mov");
    auto agreeing = *Url::fromString("file:///projects/B.kestrovane/media/../media/clip.mov");
    EXPECT_TRUE(Handoff::bundleInputRebase(project, savedInto(b, { video, sky, { spelledTwice, agreeing } })));
    auto c = provenanceOf("B", { "backgrounds/sky.png", "media/clip.mov", "media/clip_1.mov" });
    EXPECT_FALSE(Handoff::bundleInputRebase(project, savedInto(c, { video, sky, { spelledTwice, inPackage("B", "media/clip_1.mov") } })))
        << "two moves of one asset disagree";

    auto empty = provenanceOf("E", {});
    auto emptyProject = Project(Url::fileUrl("/movies/clip.mov"), 1, *preferences.defaults);
    emptyProject.bundleSourceProvenance = std::make_shared<const ProjectBundleSourceProvenance>(empty);
    auto onlyOutside = Handoff::bundleInputRebase(emptyProject, savedInto(b, { { Url::fileUrl("/movies/clip.mov"), video.second } }));
    ASSERT_TRUE(onlyOutside);
    EXPECT_TRUE(onlyOutside->installedURLBySourcePath.empty());
}

TEST(ProjectSaveInputLeaseHandoff, TwoSavesBackToBackCarryARequestFromTheFirstPackageToTheLast)
{
    auto queue = Uuid::random();
    auto a = provenanceOf("A", assets);
    auto b = provenanceOf("B", assets);
    auto c = provenanceOf("C", assets);
    auto moves = [](const std::string& from, const std::string& to) {
        return std::vector<std::pair<Url, Url>> { { inPackage(from, "media/clip.mov"), inPackage(to, "media/clip.mov") },
            { inPackage(from, "backgrounds/sky.png"), inPackage(to, "backgrounds/sky.png") } };
    };
    // Save 1 wrote the project of A and installed B; save 2 wrote its rebased copy and installed C.
    ProjectSaveCommitToken first { 1, {}, Handoff::advancedRebases({}, Handoff::bundleInputRebase(projectIn("A", a), savedInto(b, moves("A", "B")))) };
    ProjectSaveCommitToken second { 2, {},
        Handoff::advancedRebases(first.bundleInputRebases, Handoff::bundleInputRebase(projectIn("B", b), savedInto(c, moves("B", "C")))) };

    ProjectBundleIO::AssetReadLeases leases { { "/projects/A.kestrovane/media/clip.mov", nullptr } };
    ProjectSaveRequestSnapshot third { ProjectDocument::forSaving(projectIn("A", a), {}), nullptr, 3, {}, leases };
    auto rebased = Handoff::rebasedContent(third, second.bundleInputRebases, queue);
    ASSERT_TRUE(rebased);
    EXPECT_EQ(rebased->document.project.sourceVideoURL, inPackage("C", "media/clip.mov"));
    EXPECT_EQ(*rebased->document.project.bundleSourceProvenance, c);
    EXPECT_EQ(rebased->bundleAssetReadLeasesByPath, leases);
}

}
