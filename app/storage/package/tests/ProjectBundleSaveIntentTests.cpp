#include "app/storage/package/ProjectBundleSaveIntent.h"

#include "app/storage/package/ProjectBundleDescriptorIO.h"
#include "app/storage/tests/ProjectBundleTestSupport.h"
#include "app/storage/tests/ProjectPackageFixture.h"

namespace projectBundleSaveIntentTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

ProjectBundleSourceProvenance provenanceOf(const std::filesystem::path& bundle)
{
    ProjectBundleSourceProvenance provenance;
    provenance.bundleURL = fileURL(bundle);
    provenance.rootSnapshot = ProjectBundleDescriptorIO::pathSnapshotWithoutFollowingSymlink(bundle);
    return provenance;
}

}

TEST(ProjectBundleSaveIntent, OnlyASaveInPlaceOverTheVeryPackageMayClone)
{
    ProjectPackageFixture package;
    package.write("project.json", "{}");
    auto real = std::filesystem::canonical(package.folder());
    std::filesystem::create_directory_symlink(real, real / "Linked");
    auto provenance = provenanceOf(real / "Linked" / "Demo.kestrovane");
    auto resolved = ProjectBundleIO::canonicalDestinationURL(provenance.bundleURL);
    EXPECT_EQ(resolved.path(), (real / "Demo.kestrovane").native());
    auto snapshot = ProjectBundleIO::saveDestinationSnapshot(resolved, false);

    EXPECT_TRUE(permitsManagedCloning(ProjectBundleSaveIntent::inPlace, provenance, resolved, snapshot));
    EXPECT_FALSE(permitsManagedCloning(ProjectBundleSaveIntent::independentCopy, provenance, resolved, snapshot));
    EXPECT_FALSE(permitsManagedCloning(ProjectBundleSaveIntent::inPlace, std::nullopt, resolved, snapshot));
    EXPECT_FALSE(permitsManagedCloning(ProjectBundleSaveIntent::inPlace, provenance, provenance.bundleURL, snapshot));
    auto newLocation = snapshot;
    newLocation.identity.reset();
    newLocation.manifestFingerprint.reset();
    EXPECT_FALSE(permitsManagedCloning(ProjectBundleSaveIntent::inPlace, provenance, resolved, newLocation));

    // Replaced by another directory since the provenance was taken.
    std::filesystem::rename(real / "Demo.kestrovane", real / "Old.kestrovane");
    std::filesystem::create_directory(real / "Demo.kestrovane");
    EXPECT_FALSE(permitsManagedCloning(ProjectBundleSaveIntent::inPlace, provenance, resolved, snapshot));
    EXPECT_FALSE(permitsManagedCloning(ProjectBundleSaveIntent::inPlace, provenance, resolved,
        ProjectBundleIO::SaveDestinationSnapshot { snapshot.parentIdentity,
            ProjectBundleIO::FileIdentity::of(*ProjectBundleIO::fileInfoWithoutFollowingSymlinks(resolved)), std::nullopt }));
}

}
