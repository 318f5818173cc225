#include "app/storage/durable/DurableOutputFile.h"
#include "app/storage/durable/DurableTemporaryJournal.h"
#include "app/storage/durable/ProjectBundleDurableVersionCapture.h"
#include "app/storage/tests/RecoveryStorageFixture.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/fs/FileSystem.h"
#include "platform/log/Log.h"

#include <gtest/gtest.h>

#include <fcntl.h>

namespace durableOutputFileProjectBookkeepingTests {

using namespace kestrovane;
namespace Output = DurableOutputFile;
using Journal = DurableTemporaryJournal;
using Record = DurableTemporaryRecord;
using Phase = Record::Phase;
using Operation = Record::Operation;

namespace {

bool pathExists(const std::filesystem::path& path)
{
    return std::filesystem::exists(std::filesystem::symlink_status(path));
}

void makePackage(const std::filesystem::path& package, std::string_view document)
{
    std::filesystem::create_directories(package / "media");
    test::writeFile(package / "project.json", document);
    test::writeFile(package / "media" / "recording.mp4", "frames");
}

// A project save in a marked replacement folder: the new package built at the temporary, the older
// one at the destination, both journaled as the package storage does before its rename.
struct PackageSaveFixture : test::JournalFixture {
    std::filesystem::path outputs = std::filesystem::canonical(folder.path()) / "outputs";
    UserDefaults defaults { folder / "defaults.json" };
    std::unique_ptr<Journal> journal = test::JournalFixture::journal();
    std::filesystem::path destination = outputs / "Demo.kestrovane";
    std::filesystem::path temporary;
    std::vector<LogRecord> lines;
    ScopedLogCapture capture { [this](const LogRecord& line) { lines.push_back(line); } };

    PackageSaveFixture()
    {
        std::filesystem::create_directory(outputs);
        temporary = Output::temporaryReplacementURL(destination, FileSystem::real(), defaults, &lease);
        makePackage(temporary, "new");
    }

    std::optional<DurableTemporaryIdentity> displacedIdentity;
    std::optional<ProjectBundleDurableVersion> displacedVersion;

    // The older package is swapped into the temporary's place, as an exchanging rename leaves it.
    void swapInstalled()
    {
        makePackage(destination, "old");
        displacedIdentity = DurableTemporaryIdentity::capture(destination);
        displacedVersion = ProjectBundleDurableVersionCapture::capture(destination);
        prepare(Operation::atomicSwap, std::nullopt);
        FileSystem::real().renameExchange(AT_FDCWD, temporary.string(), AT_FDCWD, destination.string());
        Output::noteProjectDisplacedRecovery(temporary, temporary, *journal);
    }

    // The fallback: the older package first moved to a hidden recovery name, then the new one installed.
    std::filesystem::path fallbackInstalled()
    {
        auto recovery = outputs / ".kestrovane-output-recovery-6F9619FF-8B86-D011-B42D-00C04FC964FF.kestrovane";
        makePackage(destination, "old");
        displacedIdentity = DurableTemporaryIdentity::capture(destination);
        displacedVersion = ProjectBundleDurableVersionCapture::capture(destination);
        prepare(Operation::foundationReplace, recovery);
        std::filesystem::rename(destination, recovery);
        Output::noteProjectDisplacedRecovery(temporary, recovery, *journal);
        std::filesystem::rename(temporary, destination);
        return recovery;
    }

    void prepare(Operation operation, const std::optional<std::filesystem::path>& recovery)
    {
        journal->registerBuilding(temporary, destination, *DurableTemporaryIdentity::capture(temporary), std::nullopt, std::nullopt);
        journal->prepareRename(temporary, destination, recovery, operation, displacedIdentity, std::nullopt, displacedVersion,
            ProjectBundleDurableVersionCapture::capture(temporary));
    }

    void complete(bool displaced, const std::optional<std::filesystem::path>& recovery = std::nullopt)
    {
        Output::completeAtomicRenameInstallation(temporary, destination, displaced, recovery, displacedIdentity, displacedVersion,
            FileSystem::real(), defaults, *journal);
    }

    bool temporaryProtected() const
    {
        std::lock_guard guard(Output::registryLock());
        return Output::replacementFailureProtectedPaths().contains(Journal::standardizedPath(temporary));
    }

    bool temporaryRegistered() const { return defaults.value(Output::pendingTemporaryPathsKey).has_value(); }

    Record only() const
    {
        auto records = journal->recordsSnapshot();
        EXPECT_EQ(records.size(), 1u);
        return records.empty() ? Record {} : records.front();
    }

    std::optional<LogLevel> loggedLevel(std::string_view message) const
    {
        for (const auto& line : lines) {
            if (line.category == "DurableProjectJournal" && line.message == message)
                return line.level;
        }
        return std::nullopt;
    }
    bool logged(std::string_view message) const { return loggedLevel(message).has_value(); }

    ~PackageSaveFixture()
    {
        std::lock_guard guard(Output::registryLock());
        Output::replacementFailureProtectedPaths().erase(Journal::standardizedPath(temporary));
    }
};

std::vector<std::string> entriesOf(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}

TEST(DurableOutputFileProjectBookkeeping, AFirstSaveLeavesNoRecordRegistrationOrReplacementFolder)
{
    PackageSaveFixture fixture;
    fixture.prepare(Operation::atomicExclusive, std::nullopt);
    std::filesystem::rename(fixture.temporary, fixture.destination);
    ASSERT_TRUE(fixture.temporaryRegistered());

    fixture.complete(false);

    EXPECT_TRUE(fixture.journal->recordsSnapshot().empty());
    EXPECT_FALSE(fixture.temporaryRegistered());
    EXPECT_FALSE(fixture.temporaryProtected());
    EXPECT_EQ(entriesOf(fixture.outputs), std::vector<std::string> { "Demo.kestrovane" });
}

TEST(DurableOutputFileProjectBookkeeping, RemovesAProvedDisplacedPackageThroughTheSweep)
{
    for (bool fallback : { false, true }) {
        SCOPED_TRACE(fallback ? "fallback" : "swap");
        PackageSaveFixture fixture;
        std::optional<std::filesystem::path> recovery;
        if (fallback)
            recovery = fixture.fallbackInstalled();
        else
            fixture.swapInstalled();

        fixture.complete(true, recovery);

        EXPECT_FALSE(pathExists(recovery.value_or(fixture.temporary)));
        EXPECT_TRUE(fixture.journal->recordsSnapshot().empty());
        EXPECT_FALSE(fixture.temporaryProtected());
        EXPECT_FALSE(fixture.temporaryRegistered());
        EXPECT_EQ(entriesOf(fixture.outputs), std::vector<std::string> { "Demo.kestrovane" });
        EXPECT_EQ(test::readFile(fixture.destination / "project.json"), "new");
    }
}

TEST(DurableOutputFileProjectBookkeeping, EvidenceThatIsNotCurrentKeepsTheOlderPackage)
{
    PackageSaveFixture fixture;
    fixture.swapInstalled();
    fixture.displacedVersion->schemaVersion = 2;

    fixture.complete(true);

    EXPECT_EQ(test::readFile(fixture.temporary / "project.json"), "old");
    auto record = fixture.only();
    EXPECT_EQ(record.phase, Phase::preservedRecovery);
    EXPECT_EQ(record.recoveryPath, fixture.temporary.string());
    EXPECT_TRUE(fixture.temporaryProtected());
    EXPECT_EQ(fixture.loggedLevel("Verified project cleanup lacked full displaced evidence; preserving recovery."), LogLevel::fault);
}

TEST(DurableOutputFileProjectBookkeeping, APackageChangedSinceItsVersionWasRecordedIsKeptWithTheVersionFound)
{
    PackageSaveFixture fixture;
    fixture.swapInstalled();
    test::writeFile(fixture.temporary / "media" / "extra.mp4", "more");

    fixture.complete(true);

    EXPECT_EQ(test::readFile(fixture.temporary / "media" / "extra.mp4"), "more");
    auto record = fixture.only();
    EXPECT_EQ(record.phase, Phase::preservedRecovery);
    EXPECT_EQ(record.recoveryPath, fixture.temporary.string());
    EXPECT_EQ(record.artifactIdentity, fixture.displacedIdentity);
    EXPECT_EQ(record.artifactProjectVersion, ProjectBundleDurableVersionCapture::capture(fixture.temporary));
    EXPECT_TRUE(fixture.temporaryProtected());
}

TEST(DurableOutputFileProjectBookkeeping, SomethingElseAtTheDisplacedPathIsKeptWithItsOwnIdentity)
{
    PackageSaveFixture fixture;
    fixture.swapInstalled();
    std::filesystem::rename(fixture.temporary, fixture.folder / "moved");
    makePackage(fixture.temporary, "someone else's");

    fixture.complete(true);

    auto record = fixture.only();
    EXPECT_EQ(record.phase, Phase::preservedRecovery);
    EXPECT_EQ(record.artifactIdentity, DurableTemporaryIdentity::capture(fixture.temporary));
    EXPECT_FALSE(record.artifactProjectVersion);
    EXPECT_EQ(test::readFile(fixture.temporary / "project.json"), "someone else's");
    EXPECT_TRUE(fixture.temporaryProtected());
}

TEST(DurableOutputFileProjectBookkeeping, AnOlderPackageAlreadyGoneDropsTheRecordAndTheRegistration)
{
    PackageSaveFixture fixture;
    fixture.swapInstalled();
    std::filesystem::remove_all(fixture.temporary);

    fixture.complete(true);

    EXPECT_TRUE(fixture.journal->recordsSnapshot().empty());
    EXPECT_FALSE(fixture.temporaryRegistered());
    EXPECT_FALSE(fixture.temporaryProtected());
}

TEST(DurableOutputFileProjectBookkeeping, FailedJournalWritesAreLoggedAndStillProtectTheTemporary)
{
    PackageSaveFixture fixture;
    // No record was ever journaled for this temporary.
    Output::noteProjectDisplacedRecovery(fixture.temporary, fixture.temporary, *fixture.journal);
    EXPECT_TRUE(fixture.logged("Could not advance displaced recovery journal; retaining prepared state"));

    Output::preserveProjectRecovery(fixture.temporary, fixture.temporary, *fixture.journal, fixture.defaults);

    EXPECT_TRUE(fixture.logged("Could not mark project recovery preserved; retaining earlier durable state"));
    EXPECT_TRUE(fixture.temporaryProtected());
    EXPECT_FALSE(fixture.temporaryRegistered());
    EXPECT_EQ(test::readFile(fixture.temporary / "project.json"), "new");
}

}
