#include "app/model/project/ProjectBundleError.h"
#include "app/storage/tests/CallHookFileSystem.h"
#include "app/storage/tests/ProjectBundleCommitFixture.h"
#include "app/storage/tests/ProjectBundleTestSupport.h"
#include "platform/fs/FileCoordinator.h"
#include "tests/support/FaultInjectingFileSystem.h"

#include <gtest/gtest.h>

namespace projectBundleAtomicCommitTests {

using namespace kestrovane;
using namespace kestrovane::test;
using namespace kestrovane::ProjectBundleIO;
using Phase = DurableTemporaryRecord::Phase;
using Operation = DurableTemporaryRecord::Operation;

namespace {

bool renamedTemporaryParentIsGone(const ProjectBundleCommitFixture& fixture)
{
    return !std::filesystem::exists(fixture.temporary.parent_path());
}

}

TEST(ProjectBundleAtomicCommit, ANewPackageIsInstalledByAnExclusiveRenameOnTheBuildDiskAndInMemory)
{
    for (const auto& volume : { std::optional<std::filesystem::path>(), std::optional<std::filesystem::path>("/dev/shm") }) {
        SCOPED_TRACE(volume ? volume->native() : "build disk");
        ProjectBundleCommitFixture fixture(volume);
        fixture.buildTemporary();
        auto temporaryIdentity = fixture.temporaryIdentity();
        ASSERT_TRUE(fixture.isPending());

        auto installation = fixture.commit();

        EXPECT_EQ(installation.installedURL, ProjectBundleCommitFixture::urlOf(fixture.destination));
        EXPECT_EQ(installation.installedDestinationSnapshot.identity, temporaryIdentity);
        EXPECT_EQ(installation.installedDestinationSnapshot, saveDestinationSnapshot(installation.installedURL, true));
        EXPECT_TRUE(renamedTemporaryParentIsGone(fixture));
        fixture.expectInstalledAndReleased();
    }
}

TEST(ProjectBundleAtomicCommit, AFolderThatAppearsAtANewDestinationBeforeTheRenameIsLeftAlone)
{
    ProjectBundleCommitFixture fixture;
    fixture.buildTemporary();
    fixture.volumeRenames(AtomicRenameCapabilities::all());
    CallHookFileSystem countingFileSystem;
    fixture.moments(countingFileSystem).atTheInstallRename(FileCall::renameNoReplace, [&] {
        std::filesystem::create_directory(fixture.destination);
        writeFile(fixture.destination / "theirs.txt", "someone else's");
    });

    EXPECT_TRUE(refusesAsInvalidDestination([&] { fixture.commit(countingFileSystem); }));
    EXPECT_EQ(countingFileSystem.calls(FileCall::renameNoReplace), 1) << "the exclusive rename itself must meet the folder";
    EXPECT_EQ(readFile(fixture.destination / "theirs.txt"), "someone else's");
    EXPECT_EQ(readFile(fixture.temporary / "project.json"), R"({"saved":"new"})");
    ASSERT_TRUE(fixture.record());
    EXPECT_EQ(fixture.record()->phase, Phase::building);
    EXPECT_EQ(fixture.record()->operation, Operation::uncommitted);
    EXPECT_FALSE(fixture.isProtected());
    EXPECT_TRUE(fixture.isPending());
}

TEST(ProjectBundleAtomicCommit, AReplacementSwapsAndRemovesTheUnchangedEarlierPackage)
{
    for (const auto& volume : { std::optional<std::filesystem::path>(), std::optional<std::filesystem::path>("/dev/shm") }) {
        SCOPED_TRACE(volume ? volume->native() : "build disk");
        ProjectBundleCommitFixture fixture(volume);
        fixture.writeEarlierPackage();
        fixture.buildTemporary();
        auto matching = fixture.snapshot();
        std::optional<DurableTemporaryRecord> recordAfterSwap;
        CallHookFileSystem fileSystem;
        fixture.moments(fileSystem).afterTheInstallRename(FileCall::renameExchange, [&] { recordAfterSwap = fixture.record(); });

        auto installation = fixture.commit(matching, fileSystem);

        ASSERT_TRUE(recordAfterSwap);
        EXPECT_EQ(recordAfterSwap->phase, Phase::displacedRecovery);
        EXPECT_EQ(recordAfterSwap->operation, Operation::atomicSwap);
        EXPECT_EQ(recordAfterSwap->recoveryPath, fixture.temporary.native());
        EXPECT_NE(installation.installedDestinationSnapshot.identity, matching.identity);
        EXPECT_FALSE(std::filesystem::exists(fixture.temporary));
        fixture.expectInstalledAndReleased();
    }
}

TEST(ProjectBundleAtomicCommit, AnEarlierPackageEditedBeforeCleanupIsPreservedAndTheSaveSucceeds)
{
    ProjectBundleCommitFixture fixture;
    fixture.writeEarlierPackage();
    fixture.buildTemporary();
    CallHookFileSystem fileSystem;
    fixture.moments(fileSystem).beforeTheCleanUp([&] { writeFile(fixture.temporary / "notes.txt", "edited meanwhile"); });
    CategoryLog log("ProjectBundleAtomicCommit");

    auto installation = fixture.commit(fileSystem);

    EXPECT_EQ(installation.installedURL, ProjectBundleCommitFixture::urlOf(fixture.destination));
    EXPECT_EQ(readFile(fixture.temporary / "project.json"), R"({"saved":"earlier"})");
    EXPECT_EQ(readFile(fixture.temporary / "notes.txt"), "edited meanwhile");
    ASSERT_TRUE(fixture.record());
    EXPECT_EQ(fixture.record()->phase, Phase::preservedRecovery);
    EXPECT_EQ(fixture.record()->recoveryPath, fixture.temporary.native());
    EXPECT_TRUE(fixture.isProtected());
    auto errors = log.at(LogLevel::error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, "Displaced project changed after installed validation; preserving recovery instead of cleaning it.");
}

TEST(ProjectBundleAtomicCommit, AnEarlierPackageRemovedBeforeCleanupOnlyClearsTheBookkeeping)
{
    ProjectBundleCommitFixture fixture;
    fixture.writeEarlierPackage();
    fixture.buildTemporary();
    CallHookFileSystem fileSystem;
    bool removed = false;
    fixture.moments(fileSystem).beforeTheCleanUp([&] { removed = std::filesystem::remove_all(fixture.temporary) > 0; });

    fixture.commit(fileSystem);

    EXPECT_EQ(readFile(fixture.destination / "project.json"), R"({"saved":"new"})");
    EXPECT_FALSE(fixture.record());
    EXPECT_FALSE(fixture.isProtected());
    EXPECT_FALSE(fixture.isPending());
    EXPECT_EQ(fixture.projectEntries(), std::vector<std::string> { "Demo.kestrovane" }) << "the emptied replacement folder goes too";
    EXPECT_TRUE(removed);
}

TEST(ProjectBundleAtomicCommit, AFailedVerificationAfterASwapKeepsBothPackagesAndReportsTheOutcomeUnknown)
{
    ProjectBundleCommitFixture fixture;
    fixture.writeEarlierPackage();
    fixture.buildTemporary();
    fixture.environment.installedDestinationSnapshot = [&](const Url& installedURL) {
        auto snapshot = saveDestinationSnapshot(installedURL, true);
        snapshot.manifestFingerprint = StoredBytes(32, 1);
        return snapshot;
    };
    CategoryLog log("ProjectBundleAtomicCommit");

    auto error = bundleErrorOf([&] { fixture.commit(); });

    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ProjectBundleError::Kind::saveOutcomeUnknown);
    EXPECT_EQ(error->destination(), ProjectBundleCommitFixture::urlOf(fixture.destination));
    EXPECT_EQ(error->recovery(), ProjectBundleCommitFixture::urlOf(fixture.temporary));
    EXPECT_EQ(readFile(fixture.destination / "project.json"), R"({"saved":"new"})");
    EXPECT_EQ(readFile(fixture.temporary / "project.json"), R"({"saved":"earlier"})");
    ASSERT_TRUE(fixture.record());
    EXPECT_EQ(fixture.record()->phase, Phase::preservedRecovery);
    EXPECT_TRUE(fixture.isProtected());
    auto faults = log.at(LogLevel::fault);
    ASSERT_EQ(faults.size(), 1u);
    auto text = faults[0].renderedText();
    EXPECT_NE(text.find("validationPhase=installed-snapshot"), std::string::npos) << text;
    EXPECT_NE(text.find("destinationWasInstalled=true"), std::string::npos) << text;
    EXPECT_NE(text.find("displacedMatchedExpected=true"), std::string::npos) << text;
    EXPECT_EQ(text.find(fixture.projects.native()), std::string::npos) << "paths are private: " << text;
}

TEST(ProjectBundleAtomicCommit, TheAccessorRefusesAChangedDestinationOrTemporaryPackageBeforeTheJournal)
{
    struct Case {
        const char* name;
        bool earlierPackage;
        std::function<void(ProjectBundleCommitFixture&)> change;
    };
    const std::vector<Case> cases {
        { "the earlier package was edited", true, [](auto& fixture) { writeFile(fixture.destination / "project.json", R"({"edited":1})"); } },
        { "a package appeared at a new destination", false, [](auto& fixture) { ProjectBundleCommitFixture::writePackage(fixture.destination, "{}"); } },
        { "the temporary package was replaced by another folder", false,
            [](auto& fixture) {
                std::filesystem::rename(fixture.temporary, fixture.temporary.native() + "-moved");
                ProjectBundleCommitFixture::writePackage(fixture.temporary, R"({"saved":"new"})");
            } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ProjectBundleCommitFixture fixture;
        if (testCase.earlierPackage)
            fixture.writeEarlierPackage();
        fixture.buildTemporary();
        auto matching = fixture.snapshot();
        auto identity = fixture.temporaryIdentity();
        auto fingerprint = fixture.expectedFingerprint();
        testCase.change(fixture);
        auto entriesBefore = fixture.projectEntries();
        test::FaultInjectingFileSystem fileSystem;

        EXPECT_TRUE(refusesAsInvalidDestination([&] {
            coordinatedCommitTemporaryBundle(ProjectBundleCommitFixture::urlOf(fixture.temporary), ProjectBundleCommitFixture::urlOf(fixture.destination),
                matching, identity, {}, fingerprint, *fixture.temporaryJournal, fixture.environment, fileSystem);
        }));
        EXPECT_EQ(fileSystem.calls(FileCall::renameNoReplace) + fileSystem.calls(FileCall::renameExchange), 0);
        EXPECT_EQ(fixture.projectEntries(), entriesBefore);
        ASSERT_TRUE(fixture.record());
        EXPECT_EQ(fixture.record()->phase, Phase::building);
        EXPECT_EQ(fixture.record()->operation, Operation::uncommitted);
    }
}

TEST(ProjectBundleAtomicCommit, AGrantedURLUnderALinkedParentIsUsedInItsCanonicalForm)
{
    ProjectBundleCommitFixture fixture;
    fixture.writeEarlierPackage();
    fixture.buildTemporary();
    auto linked = fixture.folder / "linked-projects";
    std::filesystem::create_directory_symlink(fixture.projects, linked);
    // The coordinator grants the destination as another spelling reaches it.
    struct GrantingCoordinator : FileCoordinator {
        std::filesystem::path granted;
        void coordinateWritingForReplacing(const std::filesystem::path& url, const Accessor& accessor) override
        {
            FileCoordinator::coordinateWritingForReplacing(url, [&](const std::filesystem::path&) { accessor(granted); });
        }
    } coordinator;
    coordinator.granted = linked / "Demo.kestrovane";
    fixture.environment.fileCoordinator = &coordinator;
    std::vector<Url> authorized;

    auto installation = fixture.commit(fixture.snapshot(), FileSystem::real(), [&](const Url& url) { authorized.push_back(url); });

    auto canonical = canonicalDestinationURL(ProjectBundleCommitFixture::urlOf(fixture.destination));
    EXPECT_EQ(authorized, std::vector<Url> { canonical });
    EXPECT_EQ(installation.installedURL, canonical);
    EXPECT_EQ(readFile(fixture.destination / "project.json"), R"({"saved":"new"})");
    EXPECT_TRUE(std::filesystem::is_symlink(linked));
}

TEST(ProjectBundleAtomicCommit, ARefusedAuthorizationIsTheResultAndNothingIsTouched)
{
    ProjectBundleCommitFixture fixture;
    fixture.buildTemporary();
    auto error = bundleErrorOf([&] { fixture.commit(fixture.snapshot(), FileSystem::real(), [](const Url&) { throw ProjectBundleError::destinationInUse(); }); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ProjectBundleError::Kind::destinationInUse);
    EXPECT_FALSE(std::filesystem::exists(fixture.destination));
    EXPECT_EQ(fixture.record()->phase, Phase::building);
}

TEST(ProjectBundleAtomicCommit, ACoordinationWithNeitherResultNorErrorFailsAsAnUnknownWriteError)
{
    struct SilentCoordinator : FileCoordinator {
        void coordinateWritingForReplacing(const std::filesystem::path&, const Accessor&) override { }
    } coordinator;
    ProjectBundleCommitFixture fixture;
    fixture.buildTemporary();
    fixture.environment.fileCoordinator = &coordinator;
    EXPECT_EQ(fileErrorCode([&] { fixture.commit(); }), FileError::Code::fileWriteUnknown);
    EXPECT_FALSE(std::filesystem::exists(fixture.destination));
}

TEST(ProjectBundleAtomicCommit, ARenameReportedUnsupportedRestoresTheJournalAndFallsBack)
{
    struct Case {
        const char* name;
        bool earlierPackage;
        FileCall call;
        int errorNumber;
        Operation fallbackOperation;
    };
    const std::vector<Case> cases {
        { "exclusive rename, EINVAL", false, FileCall::renameNoReplace, EINVAL, Operation::foundationMove },
        { "swap, EOPNOTSUPP", true, FileCall::renameExchange, EOPNOTSUPP, Operation::foundationReplace },
        { "swap, ENOSYS", true, FileCall::renameExchange, ENOSYS, Operation::foundationReplace },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ProjectBundleCommitFixture fixture;
        if (testCase.earlierPackage)
            fixture.writeEarlierPackage();
        fixture.buildTemporary();
        fixture.volumeRenames(AtomicRenameCapabilities::all());
        std::optional<DurableTemporaryRecord> recordAtVerification;
        fixture.environment.installedDestinationSnapshot = [&](const Url& installedURL) {
            recordAtVerification = fixture.record();
            return saveDestinationSnapshot(installedURL, true);
        };
        CallHookFileSystem fileSystem;
        // The journal's phase each time the commit is about to record the install in it.
        std::vector<Phase> phasesWhenRecorded;
        auto moments = fixture.moments(fileSystem);
        fileSystem.onCall = [&](FileCall call, std::string_view name) {
            if (moments.recordsTheInstall(call, name))
                phasesWhenRecorded.push_back(fixture.record()->phase);
        };
        // Only the commit's own rename of the temporary package; the fallback's moves keep working.
        fileSystem.fail(testCase.call, testCase.errorNumber, 1);

        fixture.commit(fileSystem);

        // Once for the rename, once more for the fallback, from the journal restored to `building`.
        EXPECT_EQ(phasesWhenRecorded, (std::vector<Phase> { Phase::building, Phase::building }));
        ASSERT_TRUE(recordAtVerification);
        EXPECT_EQ(recordAtVerification->operation, testCase.fallbackOperation);
        fixture.expectInstalledAndReleased();
    }
}

TEST(ProjectBundleAtomicCommit, AnyOtherRenameErrorRestoresTheJournalAndIsTheResult)
{
    ProjectBundleCommitFixture fixture;
    fixture.writeEarlierPackage();
    fixture.buildTemporary();
    fixture.volumeRenames(AtomicRenameCapabilities::all());
    test::FaultInjectingFileSystem fileSystem;
    fileSystem.fail(FileCall::renameExchange, EIO, 1);

    EXPECT_EQ(posixErrorNumber([&] { fixture.commit(fileSystem); }), EIO);
    EXPECT_EQ(readFile(fixture.destination / "project.json"), R"({"saved":"earlier"})");
    EXPECT_EQ(fixture.record()->phase, Phase::building);
    EXPECT_FALSE(fixture.isProtected());
    EXPECT_TRUE(fixture.isPending());
}

}
