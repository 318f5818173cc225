#include "app/model/project/ProjectBundleError.h"
#include "app/storage/tests/CallHookFileSystem.h"
#include "app/storage/tests/ProjectBundleCommitFixture.h"
#include "app/storage/tests/ProjectBundleTestSupport.h"
#include "platform/uuid/Uuid.h"
#include "tests/support/FaultInjectingFileSystem.h"

#include <gtest/gtest.h>

namespace projectBundleFallbackCommitTests {

using namespace kestrovane;
using namespace kestrovane::test;
using namespace kestrovane::ProjectBundleIO;
using Phase = DurableTemporaryRecord::Phase;
using Operation = DurableTemporaryRecord::Operation;

namespace {

struct FallbackFixture : ProjectBundleCommitFixture {
    explicit FallbackFixture(bool earlierPackage)
    {
        if (earlierPackage)
            writeEarlierPackage();
        buildTemporary();
        volumeRenames(AtomicRenameCapabilities::none());
    }

    // The displaced package's name in the projects folder, when one is there.
    std::optional<std::string> displacedName() const
    {
        for (const auto& name : projectEntries()) {
            if (name.starts_with(".kestrovane-displaced-"))
                return name;
        }
        return std::nullopt;
    }
};

bool isDisplacedName(const std::string& name)
{
    constexpr std::string_view prefix = ".kestrovane-displaced-";
    constexpr std::string_view suffix = ".kestrovane";
    if (name.size() != 69 || !name.starts_with(prefix) || !name.ends_with(suffix))
        return false;
    auto uuid = name.substr(prefix.size(), 36);
    return Uuid::fromString(uuid) && uuid == Uuid::fromString(uuid)->string();
}

}

TEST(ProjectBundleFallbackCommit, DisplacedNamesAreHiddenUpperCaseUUIDsOfSixtyNineCharacters)
{
    auto first = makeDisplacedBundleName();
    EXPECT_TRUE(isDisplacedName(first)) << first;
    EXPECT_NE(first, makeDisplacedBundleName());
}

TEST(ProjectBundleFallbackCommit, ANewPackageIsMovedWhenTheMountHasNoExclusiveRename)
{
    FallbackFixture fixture(false);
    std::optional<DurableTemporaryRecord> recordAtVerification;
    fixture.environment.installedDestinationSnapshot = [&](const Url& installedURL) {
        recordAtVerification = fixture.record();
        return saveDestinationSnapshot(installedURL, true);
    };
    CallHookFileSystem fileSystem;
    int recordings = 0;
    auto moments = fixture.moments(fileSystem);
    fileSystem.onCall = [&](FileCall call, std::string_view name) { recordings += moments.recordsTheInstall(call, name) ? 1 : 0; };

    auto installation = fixture.commit(fileSystem);

    EXPECT_EQ(recordings, 1);
    EXPECT_EQ(installation.installedURL, ProjectBundleCommitFixture::urlOf(fixture.destination));
    ASSERT_TRUE(recordAtVerification);
    EXPECT_EQ(recordAtVerification->operation, Operation::foundationMove);
    EXPECT_EQ(recordAtVerification->phase, Phase::renamePrepared);
    EXPECT_FALSE(recordAtVerification->recoveryPath);
    EXPECT_EQ(fileSystem.calls(FileCall::renameExchange), 0);
    fixture.expectInstalledAndReleased();
}

TEST(ProjectBundleFallbackCommit, AReplacementKeepsTheEarlierPackageAsideUntilItIsProvedUnchanged)
{
    FallbackFixture fixture(true);
    std::optional<DurableTemporaryRecord> recordAtVerification;
    std::optional<std::string> displacedAtVerification;
    fixture.environment.installedDestinationSnapshot = [&](const Url& installedURL) {
        recordAtVerification = fixture.record();
        displacedAtVerification = fixture.displacedName();
        return saveDestinationSnapshot(installedURL, true);
    };

    fixture.commit();

    ASSERT_TRUE(displacedAtVerification);
    EXPECT_TRUE(isDisplacedName(*displacedAtVerification)) << *displacedAtVerification;
    ASSERT_TRUE(recordAtVerification);
    EXPECT_EQ(recordAtVerification->operation, Operation::foundationReplace);
    EXPECT_EQ(recordAtVerification->phase, Phase::displacedRecovery);
    EXPECT_EQ(recordAtVerification->recoveryPath, (fixture.projects / *displacedAtVerification).native());
    fixture.expectInstalledAndReleased();
}

TEST(ProjectBundleFallbackCommit, AnEarlierPackageEditedBeforeTheCleanupDecisionStaysAsRecovery)
{
    FallbackFixture fixture(true);
    fixture.environment.installedDestinationSnapshot = [&](const Url& installedURL) {
        writeFile(fixture.projects / *fixture.displacedName() / "notes.txt", "edited meanwhile");
        return saveDestinationSnapshot(installedURL, true);
    };
    CategoryLog log("ProjectBundleAtomicCommit");

    fixture.commit();

    auto displaced = fixture.displacedName();
    ASSERT_TRUE(displaced);
    EXPECT_EQ(readFile(fixture.projects / *displaced / "project.json"), R"({"saved":"earlier"})");
    EXPECT_EQ(readFile(fixture.destination / "project.json"), R"({"saved":"new"})");
    ASSERT_TRUE(fixture.record());
    EXPECT_EQ(fixture.record()->phase, Phase::preservedRecovery);
    EXPECT_EQ(fixture.record()->recoveryPath, (fixture.projects / *displaced).native());
    EXPECT_TRUE(fixture.isProtected());
    auto errors = log.at(LogLevel::error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, "Fallback displaced project changed after installed validation; preserving recovery.");
}

TEST(ProjectBundleFallbackCommit, AMoveRefusedBecauseTheDestinationAppearedKeepsTheTemporaryPackagePending)
{
    FallbackFixture fixture(false);
    CallHookFileSystem fileSystem;
    auto temporaryName = fixture.temporary.filename().native();
    fileSystem.once(FileCall::renameNoReplace, temporaryName, [&] {
        std::filesystem::create_directory(fixture.destination);
        writeFile(fixture.destination / "theirs.txt", "someone else's");
    });

    EXPECT_TRUE(refusesAsInvalidDestination([&] { fixture.commit(fileSystem); }));
    EXPECT_EQ(readFile(fixture.destination / "theirs.txt"), "someone else's");
    EXPECT_EQ(readFile(fixture.temporary / "project.json"), R"({"saved":"new"})");
    EXPECT_EQ(fixture.record()->phase, Phase::building);
    EXPECT_FALSE(fixture.isProtected());
    EXPECT_TRUE(fixture.isPending());
}

TEST(ProjectBundleFallbackCommit, AReplacementThatMovedNothingReportsItsOwnError)
{
    FallbackFixture fixture(true);
    test::FaultInjectingFileSystem fileSystem;
    fileSystem.fail(FileCall::renameNoReplace, EIO, 1, "Demo.kestrovane");

    EXPECT_EQ(posixErrorNumber([&] { fixture.commit(fileSystem); }), EIO);
    EXPECT_EQ(readFile(fixture.destination / "project.json"), R"({"saved":"earlier"})");
    EXPECT_EQ(readFile(fixture.temporary / "project.json"), R"({"saved":"new"})");
    EXPECT_FALSE(fixture.displacedName());
    EXPECT_EQ(fixture.record()->phase, Phase::building);
    EXPECT_EQ(fixture.record()->operation, Operation::uncommitted);
    EXPECT_FALSE(fixture.isProtected());
}

TEST(ProjectBundleFallbackCommit, AReplacementStoppedHalfWayKeepsEverythingAndNamesTheDisplacedPackage)
{
    FallbackFixture fixture(true);
    test::FaultInjectingFileSystem fileSystem;
    fileSystem.fail(FileCall::renameNoReplace, EIO, 1, fixture.temporary.filename().native());
    CategoryLog log("ProjectBundleAtomicCommit");

    auto error = bundleErrorOf([&] { fixture.commit(fileSystem); });

    auto displaced = fixture.displacedName();
    ASSERT_TRUE(displaced);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ProjectBundleError::Kind::saveOutcomeUnknown);
    EXPECT_EQ(error->destination(), ProjectBundleCommitFixture::urlOf(fixture.destination));
    EXPECT_EQ(error->recovery(), ProjectBundleCommitFixture::urlOf(fixture.projects / *displaced));
    EXPECT_EQ(readFile(fixture.projects / *displaced / "project.json"), R"({"saved":"earlier"})");
    EXPECT_EQ(readFile(fixture.temporary / "project.json"), R"({"saved":"new"})");
    EXPECT_FALSE(std::filesystem::exists(fixture.destination));
    EXPECT_EQ(fixture.record()->phase, Phase::preservedRecovery);
    EXPECT_TRUE(fixture.isProtected());
    auto faults = log.at(LogLevel::fault);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].message, "Fallback project installation failed after its outcome became uncertain");
}

TEST(ProjectBundleFallbackCommit, AFailedVerificationKeepsBothPackagesAndNamesTheDisplacedOne)
{
    FallbackFixture fixture(true);
    fixture.environment.installedDestinationSnapshot = [&](const Url& installedURL) {
        auto snapshot = saveDestinationSnapshot(installedURL, true);
        snapshot.manifestFingerprint = StoredBytes(32, 1);
        return snapshot;
    };

    auto error = bundleErrorOf([&] { fixture.commit(); });

    auto displaced = fixture.displacedName();
    ASSERT_TRUE(displaced);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ProjectBundleError::Kind::saveOutcomeUnknown);
    EXPECT_EQ(error->recovery(), ProjectBundleCommitFixture::urlOf(fixture.projects / *displaced));
    EXPECT_EQ(readFile(fixture.projects / *displaced / "project.json"), R"({"saved":"earlier"})");
    EXPECT_EQ(readFile(fixture.destination / "project.json"), R"({"saved":"new"})");
    EXPECT_EQ(fixture.record()->phase, Phase::preservedRecovery);
    EXPECT_TRUE(fixture.isProtected());
}

TEST(ProjectBundleFallbackCommit, AChangeFoundByTheChecksBeforeTheInstallRestoresTheJournal)
{
    FallbackFixture fixture(true);
    auto matching = fixture.snapshot();
    CallHookFileSystem fileSystem;
    fixture.moments(fileSystem).beforeTheInstallIsRecorded([&] { writeFile(fixture.destination / "project.json", R"({"edited":1})"); });

    EXPECT_TRUE(refusesAsInvalidDestination([&] { fixture.commit(matching, fileSystem); }));
    EXPECT_EQ(readFile(fixture.destination / "project.json"), R"({"edited":1})");
    EXPECT_FALSE(fixture.displacedName());
    EXPECT_EQ(fixture.record()->phase, Phase::building);
    EXPECT_FALSE(fixture.isProtected());
    EXPECT_TRUE(fixture.isPending());
}

TEST(ProjectBundleFallbackCommit, MountsWithoutNonReplacingRenamesInstallThroughPlaceholderFolders)
{
    for (const auto& volume : { std::optional<std::filesystem::path>(), std::optional<std::filesystem::path>("/dev/shm") }) {
        for (bool earlierPackage : { false, true }) {
            SCOPED_TRACE(std::string(volume ? volume->native() : "build disk") + (earlierPackage ? ", replacement" : ", new package"));
            ProjectBundleCommitFixture fixture(volume);
            if (earlierPackage)
                fixture.writeEarlierPackage();
            fixture.buildTemporary();
            auto temporaryIdentity = fixture.temporaryIdentity();
            fixture.volumeRenames(AtomicRenameCapabilities::none());
            test::FaultInjectingFileSystem fileSystem;
            fileSystem.fail(FileCall::renameNoReplace, EINVAL, -1);

            auto installation = fixture.commit(fileSystem);

            EXPECT_GT(fileSystem.calls(FileCall::rename), 0);
            EXPECT_EQ(installation.installedDestinationSnapshot.identity, temporaryIdentity);
            fixture.expectInstalledAndReleased();
        }
    }
}

}
