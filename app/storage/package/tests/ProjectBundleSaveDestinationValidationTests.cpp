#include "app/storage/package/ProjectBundleSaveDestination.h"

#include "app/storage/durable/DurableTemporaryIdentity.h"
#include "app/storage/durable/ProjectBundleDurableVersion.h"
#include "app/storage/tests/CallHookFileSystem.h"
#include "app/storage/tests/ProjectBundleTestSupport.h"
#include "app/storage/tests/ProjectPackageFixture.h"
#include "platform/log/Log.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace projectBundleSaveDestinationValidationTests {

using namespace kestrovane;
using namespace kestrovane::test;
using namespace kestrovane::ProjectBundleIO;

namespace {

// A package this application could have written: a document naming its one asset.
struct ValidPackage : ProjectPackageFixture {
    ValidPackage()
    {
        write("media/clip.mov", "movie bytes");
        writeDocument(project("media/clip.mov"));
    }

    Url canonicalURL() const { return canonicalDestinationURL(bundleURL()); }
};

// Counts the loads the validation makes: each load logs its duration when it ends, however it ends.
struct LoadCounter {
    int loads = 0;
    ScopedLogCapture capture { [this](const LogRecord& record) {
        if (record.category == "Performance" && record.message == "ProjectBundleLoad")
            ++loads;
    } };
};

}

TEST(ProjectBundleSaveDestinationValidation, ANewLocationIsAcceptedWithoutLoadingAnything)
{
    ValidPackage package;
    LoadCounter counter;
    auto snapshot = validatedSaveDestinationSnapshot(fileURL(package.folder() / "New.kestrovane"), std::nullopt);
    EXPECT_EQ(snapshot.identity, std::nullopt);
    EXPECT_EQ(snapshot.manifestFingerprint, std::nullopt);
    EXPECT_EQ(snapshot.parentIdentity, FileIdentity::of(*fileInfoWithoutFollowingSymlinks(fileURL(package.folder()))));
    EXPECT_EQ(counter.loads, 0);
}

TEST(ProjectBundleSaveDestinationValidation, OnlyTheKestrovaneExtensionInAnyCaseIsAccepted)
{
    TemporaryDirectory folder;
    struct Case {
        const char* name;
        bool accepted;
    };
    std::vector<Case> cases {
        { "New.kestrovane", true },
        { "New.KestroVANE", true },
        { "New.kestrovane.zip", false },
        { "New", false },
        { "New.kestrovan", false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto url = fileURL(folder / testCase.name);
        if (testCase.accepted)
            EXPECT_NO_THROW(validateSaveDestination(url));
        else
            EXPECT_TRUE(refusesAsInvalidDestination([&] { validateSaveDestination(url); }));
    }
    EXPECT_TRUE(refusesAsInvalidDestination([&] { validateSaveDestination(fileURL(folder / "gone" / "New.kestrovane")); }));
}

TEST(ProjectBundleSaveDestinationValidation, ALinkedParentIsPreparedAsTheRealDirectory)
{
    ValidPackage package;
    auto real = std::filesystem::canonical(package.folder());
    std::filesystem::create_directory_symlink(real, real / "Linked");
    auto requested = fileURL(real / "Linked" / "Demo.kestrovane");
    auto prepared = prepareSaveDestination(requested, std::nullopt);
    EXPECT_EQ(prepared.requestedURL, requested);
    EXPECT_EQ(prepared.canonicalURL.path(), (real / "Demo.kestrovane").native());
    ASSERT_TRUE(prepared.enqueueSnapshot.identity);
    EXPECT_EQ(prepared.enqueueSnapshot, saveDestinationSnapshot(fileURL(real / "Demo.kestrovane"), false));
}

TEST(ProjectBundleSaveDestinationValidation, ALinkAtTheDestinationIsRefused)
{
    ValidPackage package;
    std::filesystem::create_directory_symlink(package.bundle(), package.folder() / "Alias.kestrovane");
    EXPECT_TRUE(refusesAsInvalidDestination([&] { validateSaveDestination(fileURL(package.folder() / "Alias.kestrovane")); }));
}

TEST(ProjectBundleSaveDestinationValidation, AValidPackageIsLoadedAndAccepted)
{
    ValidPackage package;
    package.write("notes.txt", "an extra top-level file");
    LoadCounter counter;
    auto snapshot = validatedSaveDestinationSnapshot(package.bundleURL(), std::nullopt);
    EXPECT_EQ(counter.loads, 1);
    EXPECT_EQ(snapshot, saveDestinationSnapshot(package.canonicalURL(), false));
}

TEST(ProjectBundleSaveDestinationValidation, BrokenPackagesAreRefusedAndOnlyTopLevelEntriesKeepTheirError)
{
    struct Case {
        const char* name;
        std::function<void(ValidPackage&)> spoil;
        std::optional<std::string> unsupportedEntry;
    };
    std::vector<Case> cases {
        { "undecodable document", [](ValidPackage& p) { p.write("project.json", "{ not json"); }, std::nullopt },
        { "missing media", [](ValidPackage& p) { std::filesystem::remove(p.bundle() / "media/clip.mov"); }, std::nullopt },
        { "no document", [](ValidPackage& p) { std::filesystem::remove(p.bundle() / "project.json"); }, std::nullopt },
        { "top-level folder", [](ValidPackage& p) { std::filesystem::create_directory(p.bundle() / "Extras"); }, "Extras" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ValidPackage package;
        testCase.spoil(package);
        try {
            validateSaveDestination(package.bundleURL());
            ADD_FAILURE() << "accepted";
        } catch (const ProjectBundleError& error) {
            if (testCase.unsupportedEntry) {
                EXPECT_EQ(error.kind(), ProjectBundleError::Kind::unsupportedTopLevelEntry);
                EXPECT_EQ(error.name(), *testCase.unsupportedEntry);
            } else {
                EXPECT_EQ(error.kind(), ProjectBundleError::Kind::invalidSaveDestination);
            }
        }
    }
}

TEST(ProjectBundleSaveDestinationValidation, APreviouslyValidatedVersionIsNotLoadedAgainUntilItChanges)
{
    ValidPackage package;
    auto first = validatedSaveDestinationSnapshot(package.bundleURL(), std::nullopt);
    ValidatedProjectBundleVersion validated { package.canonicalURL(), first };

    LoadCounter counter;
    EXPECT_EQ(validatedSaveDestinationSnapshot(package.bundleURL(), validated), first);
    EXPECT_EQ(counter.loads, 0);

    ValidatedProjectBundleVersion elsewhere { fileURL(package.folder() / "Other.kestrovane"), first };
    validatedSaveDestinationSnapshot(package.bundleURL(), elsewhere);
    EXPECT_EQ(counter.loads, 1);

    touch(package.bundle() / "media/clip.mov", 1'000'000);
    auto after = validatedSaveDestinationSnapshot(package.bundleURL(), validated);
    EXPECT_EQ(counter.loads, 2);
    EXPECT_NE(after, first);
}

TEST(ProjectBundleSaveDestinationValidation, AChangeBetweenTheTwoSnapshotsIsRefused)
{
    struct Case {
        const char* name;
        std::function<void(const Url&)> afterInitialSnapshot;
    };
    std::vector<Case> cases {
        { "a touched asset", [](const Url& url) { touch(std::filesystem::path(url.path()) / "media/clip.mov", 1'000'000); } },
        { "a failing hook", [](const Url&) { throw std::runtime_error("hook failed"); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ValidPackage package;
        auto canonical = package.canonicalURL();
        auto parent = std::filesystem::path(canonical.path()).parent_path().native();
        CallHookFileSystem fileSystem;
        bool reached = false;
        // The initial snapshot ends by looking at the canonical destination's parent folder again,
        // once the package was read.
        fileSystem.once(FileCall::status, parent, [&] {
            fileSystem.once(FileCall::status, parent, [&] {
                reached = true;
                testCase.afterInitialSnapshot(canonical);
            });
        });
        EXPECT_TRUE(refusesAsInvalidDestination([&] { validatedSaveDestinationSnapshot(package.bundleURL(), std::nullopt, fileSystem); }));
        EXPECT_TRUE(reached);
    }
}

TEST(ProjectBundleSaveDestinationValidation, AnInstalledPackageMustCarryTheExpectedFingerprint)
{
    ValidPackage package;
    auto expected = saveDestinationSnapshot(package.bundleURL(), true);
    ASSERT_TRUE(expected.manifestFingerprint);
    for (bool allowGrant : { false, true }) {
        SCOPED_TRACE(allowGrant);
        EXPECT_EQ(verifiedInstalledDestinationSnapshot(package.bundleURL(), *expected.manifestFingerprint, allowGrant), expected);
        auto other = *expected.manifestFingerprint;
        other[0] ^= 1;
        EXPECT_TRUE(refusesAsInvalidDestination([&] { verifiedInstalledDestinationSnapshot(package.bundleURL(), other, allowGrant); }));
    }

    auto describedWithoutPackage = [&](const Url&) { return SaveDestinationSnapshot { expected.parentIdentity, std::nullopt, std::nullopt }; };
    EXPECT_TRUE(refusesAsInvalidDestination(
        [&] { verifiedInstalledDestinationSnapshot(package.bundleURL(), *expected.manifestFingerprint, true, describedWithoutPackage); }));
    auto describedAsInstalled = [&](const Url&) { return expected; };
    EXPECT_EQ(verifiedInstalledDestinationSnapshot(package.bundleURL(), *expected.manifestFingerprint, false, describedAsInstalled), expected);
}

TEST(ProjectBundleSaveDestinationValidation, ADisplacedPackageMayBeRemovedOnlyWhileItIsUnchanged)
{
    ValidPackage package;
    auto matching = saveDestinationSnapshot(package.bundleURL(), false);
    auto moved = package.folder() / "Recovery" / "Demo.kestrovane";
    std::filesystem::create_directory(package.folder() / "Recovery");
    std::filesystem::rename(package.bundle(), moved);
    ProjectBundleDisplacementEvidence evidence { *DurableTemporaryIdentity::capture(moved), {} };

    EXPECT_EQ(verifyDisplacedRecoveryForCleanup(fileURL(moved), matching, evidence), DisplacedRecoveryVerification::matched);
    EXPECT_EQ(verifyDisplacedRecoveryForCleanup(fileURL(package.folder() / "absent"), matching, evidence),
        DisplacedRecoveryVerification::missing);

    auto otherEvidence = evidence;
    otherEvidence.identity.generation += 1;
    EXPECT_EQ(verifyDisplacedRecoveryForCleanup(fileURL(moved), matching, otherEvidence), DisplacedRecoveryVerification::changed);

    touch(moved / "media/clip.mov", 1'000'000);
    EXPECT_EQ(verifyDisplacedRecoveryForCleanup(fileURL(moved), matching, evidence), DisplacedRecoveryVerification::changed);

    // A copy with equal content is another object.
    auto copy = package.folder() / "Copy.kestrovane";
    std::filesystem::copy(moved, copy, std::filesystem::copy_options::recursive);
    std::filesystem::remove_all(moved);
    std::filesystem::rename(copy, moved);
    EXPECT_EQ(verifyDisplacedRecoveryForCleanup(fileURL(moved), matching, evidence), DisplacedRecoveryVerification::changed);

    // A top-level folder fails the snapshot: that too is a change, never an error.
    auto fresh = saveDestinationSnapshot(fileURL(moved), false);
    ProjectBundleDisplacementEvidence freshEvidence { *DurableTemporaryIdentity::capture(moved), {} };
    std::filesystem::create_directory(moved / "Extras");
    EXPECT_EQ(verifyDisplacedRecoveryForCleanup(fileURL(moved), fresh, freshEvidence), DisplacedRecoveryVerification::changed);
}

}
