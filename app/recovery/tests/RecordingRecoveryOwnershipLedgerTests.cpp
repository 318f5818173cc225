#include "app/recovery/RecordingRecoveryOwnershipLedger.h"

#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/storage/tests/RecoveryStorageFixture.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "tests/support/FaultInjectingFileSystem.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kestrovane {
namespace {

using Ledger = RecordingRecoveryOwnershipLedger;
using Counts = std::map<std::string, std::int64_t>;

struct LedgerFixture : test::JournalFixture {
    std::filesystem::path ledgerFile = storageRoot() / Ledger::defaultFilename;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(folder / "defaults.json");

    Ledger ledger() { return Ledger(ledgerFile, defaults, &lease); }

    // What a fresh ledger on the same file reads.
    Ledger::LoadOutcome reopened() { return ledger().loadOutcome(); }

    Counts storedCounts()
    {
        auto outcome = reopened();
        if (auto valid = std::get_if<Ledger::Valid>(&outcome))
            return valid->payload.unsavedEditorSourceCounts;
        EXPECT_TRUE(std::holds_alternative<Ledger::Absent>(outcome));
        return {};
    }

    nlohmann::json fileContent() const { return nlohmann::json::parse(test::readFile(ledgerFile)); }

    void writeSection(const nlohmann::json& section)
    {
        std::filesystem::create_directories(ledgerFile.parent_path());
        nlohmann::json envelope { { "version", 1 }, { "records", nlohmann::json::array() }, { "recordingRecoveryOwnership", section } };
        test::writeFile(ledgerFile, envelope.dump());
        // The journal reads only a private file, as it writes them.
        std::filesystem::permissions(ledgerFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
};

TEST(RecordingRecoveryOwnershipLedger, UnsavedEditorCountsFollowProtectAndReleasePerNormalizedPath)
{
    enum class Step { protect, release };
    struct Case {
        const char* name;
        std::vector<std::pair<Step, std::string>> steps;
        Counts expected;
    };
    std::vector<Case> cases {
        { "protect twice, release once", { { Step::protect, "/tmp/a.mov" }, { Step::protect, "/tmp/a.mov" }, { Step::release, "/tmp/a.mov" } },
            { { "/tmp/a.mov", 1 } } },
        { "release to zero", { { Step::protect, "/tmp/a.mov" }, { Step::protect, "/tmp/a.mov" }, { Step::release, "/tmp/a.mov" },
                                 { Step::release, "/tmp/a.mov" } },
            {} },
        { "a release without an entry", { { Step::protect, "/tmp/a.mov" }, { Step::release, "/tmp/b.mov" } }, { { "/tmp/a.mov", 1 } } },
        { "two spellings are one entry", { { Step::protect, "/private/tmp/a.mov" }, { Step::protect, "/tmp/a.mov" } }, { { "/tmp/a.mov", 2 } } },
        { "released under the other spelling", { { Step::protect, "/private/tmp/a.mov" }, { Step::release, "/tmp/a.mov" } }, {} },
        { "/private/var itself and below",
            { { Step::protect, "/private/var" }, { Step::protect, "/private/var/folders/x.mov" }, { Step::protect, "/private/variable/y.mov" } },
            { { "/var", 1 }, { "/var/folders/x.mov", 1 }, { "/private/variable/y.mov", 1 } } },
        { "three and three, then one more", { { Step::protect, "/v/a.mov" }, { Step::protect, "/v/a.mov" }, { Step::protect, "/v/a.mov" },
                                                { Step::release, "/v/a.mov" }, { Step::release, "/v/a.mov" }, { Step::release, "/v/a.mov" },
                                                { Step::release, "/v/a.mov" } },
            {} },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LedgerFixture fixture;
        auto ledger = fixture.ledger();
        for (const auto& [step, path] : testCase.steps) {
            if (step == Step::protect)
                ledger.protectUnsavedEditorSource(path);
            else
                ledger.releaseUnsavedEditorSource(path);
        }
        EXPECT_EQ(fixture.storedCounts(), testCase.expected);
    }
}

TEST(RecordingRecoveryOwnershipLedger, TheFileKeepsTheCountsAcrossAReopenAndDropsTheSectionWhenEmpty)
{
    LedgerFixture fixture;
    fixture.ledger().protectUnsavedEditorSource("/tmp/a.mov");
    fixture.ledger().protectUnsavedEditorSource("/tmp/a.mov");

    auto content = fixture.fileContent();
    EXPECT_EQ(content["records"], nlohmann::json::array());
    EXPECT_EQ(content["recordingRecoveryOwnership"],
        (nlohmann::json { { "version", 1 }, { "pendingRetrySourcePaths", nlohmann::json::array() },
            { "unsavedEditorSourceCounts", { { "/tmp/a.mov", 2 } } } }));

    Ledger reopened(fixture.ledgerFile, fixture.defaults, &fixture.lease);
    reopened.releaseUnsavedEditorSource("/tmp/a.mov");
    EXPECT_EQ(fixture.storedCounts(), (Counts { { "/tmp/a.mov", 1 } }));
    reopened.releaseUnsavedEditorSource("/tmp/a.mov");
    EXPECT_FALSE(fixture.fileContent().contains("recordingRecoveryOwnership"));
    EXPECT_EQ(fixture.reopened(), Ledger::LoadOutcome(Ledger::Absent {}));
}

TEST(RecordingRecoveryOwnershipLedger, PendingRetrySourcesAreKeptThroughUnsavedEditorChanges)
{
    LedgerFixture fixture;
    fixture.writeSection({ { "version", 1 }, { "pendingRetrySourcePaths", { "/private/var/r/2.mov", "/r/1.mov" } },
        { "unsavedEditorSourceCounts", nlohmann::json::object() } });

    fixture.ledger().protectUnsavedEditorSource("/tmp/a.mov");
    fixture.ledger().releaseUnsavedEditorSource("/tmp/a.mov");

    EXPECT_EQ(fixture.fileContent()["recordingRecoveryOwnership"]["pendingRetrySourcePaths"],
        (nlohmann::json { "/r/1.mov", "/var/r/2.mov" }));
    auto outcome = fixture.reopened();
    ASSERT_TRUE(std::holds_alternative<Ledger::Valid>(outcome));
    EXPECT_TRUE(std::get<Ledger::Valid>(outcome).payload.unsavedEditorSourceCounts.empty());
}

TEST(RecordingRecoveryOwnershipLedger, AFailedChangeThrowsAndLeavesTheLedgerAsItWas)
{
    struct Case {
        const char* name;
        std::function<void(test::FaultInjectingFileSystem&)> fault;
        std::function<void(const Ledger&)> change;
        std::function<void(const std::exception&)> checkError;
    };
    auto posixError = [](const std::exception& error) { EXPECT_NE(dynamic_cast<const PosixError*>(&error), nullptr) << error.what(); };
    auto ledgerError = [](const std::exception& error) {
        EXPECT_NE(dynamic_cast<const Ledger::LedgerError*>(&error), nullptr) << error.what();
    };
    std::vector<Case> cases {
        { "the journal write fails on protect", [](auto& fileSystem) { fileSystem.fail(FileCall::write, EIO); },
            [](const Ledger& ledger) { ledger.protectUnsavedEditorSource("/tmp/a.mov"); }, posixError },
        { "the journal rename fails on release", [](auto& fileSystem) { fileSystem.fail(FileCall::rename, EIO); },
            [](const Ledger& ledger) { ledger.releaseUnsavedEditorSource("/tmp/a.mov"); }, posixError },
        { "the storage folder cannot be opened", [](auto& fileSystem) { fileSystem.fail(FileCall::open, EACCES, -1); },
            [](const Ledger& ledger) { ledger.protectUnsavedEditorSource("/tmp/b.mov"); }, posixError },
        { "a relative path", [](auto&) {}, [](const Ledger& ledger) { ledger.protectUnsavedEditorSource("tmp/b.mov"); }, ledgerError },
        { "a path with a trailing separator", [](auto&) {}, [](const Ledger& ledger) { ledger.protectUnsavedEditorSource("/tmp/b/"); },
            ledgerError },
        { "a path with a parent component", [](auto&) {},
            [](const Ledger& ledger) { ledger.protectUnsavedEditorSource("/tmp/../b.mov"); }, ledgerError },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LedgerFixture fixture;
        fixture.ledger().protectUnsavedEditorSource("/tmp/a.mov");
        auto before = test::readFile(fixture.ledgerFile);

        test::FaultInjectingFileSystem fileSystem;
        Ledger ledger(fixture.ledgerFile, fixture.defaults, &fixture.lease, fileSystem);
        testCase.fault(fileSystem);
        try {
            testCase.change(ledger);
            ADD_FAILURE() << "the change did not throw";
        } catch (const std::exception& error) {
            testCase.checkError(error);
        }
        EXPECT_EQ(test::readFile(fixture.ledgerFile), before);
        EXPECT_EQ(fixture.storedCounts(), (Counts { { "/tmp/a.mov", 1 } }));
    }
}

TEST(RecordingRecoveryOwnershipLedger, ACountCannotPassItsLimit)
{
    LedgerFixture fixture;
    fixture.writeSection({ { "version", 1 }, { "pendingRetrySourcePaths", nlohmann::json::array() },
        { "unsavedEditorSourceCounts", { { "/tmp/a.mov", Ledger::maximumEditorCount } } } });
    auto before = test::readFile(fixture.ledgerFile);
    EXPECT_THROW(fixture.ledger().protectUnsavedEditorSource("/tmp/a.mov"), Ledger::LedgerError);
    EXPECT_EQ(test::readFile(fixture.ledgerFile), before);
}

TEST(RecordingRecoveryOwnershipLedger, AStoredPayloadIsReadOnlyWhenItIsValidAndIsNeverRewrittenWhenItIsNot)
{
    auto section = [](nlohmann::json retry, nlohmann::json counts) {
        return nlohmann::json { { "version", 1 }, { "pendingRetrySourcePaths", std::move(retry) },
            { "unsavedEditorSourceCounts", std::move(counts) } };
    };
    struct Case {
        const char* name;
        nlohmann::json section;
        std::optional<Counts> counts; // none: unreadable
    };
    std::vector<Case> cases {
        { "two spellings add up", section(nlohmann::json::array(), { { "/private/var/x", 2 }, { "/var/x", 3 } }), Counts { { "/var/x", 5 } } },
        { "a sum above the limit", section(nlohmann::json::array(), { { "/private/var/x", 600000 }, { "/var/x", 500000 } }), std::nullopt },
        { "a zero count", section(nlohmann::json::array(), { { "/x", 0 } }), std::nullopt },
        { "a negative count", section(nlohmann::json::array(), { { "/x", -1 } }), std::nullopt },
        { "a fractional count", section(nlohmann::json::array(), { { "/x", 1.5 } }), std::nullopt },
        { "a count as text", section(nlohmann::json::array(), { { "/x", "1" } }), std::nullopt },
        { "an empty component", section({ "/a//b.mov" }, nlohmann::json::object()), std::nullopt },
        { "a relative retry path", section({ "a.mov" }, nlohmann::json::object()), std::nullopt },
        { "a duplicate retry path", section({ "/a.mov", "/a.mov" }, nlohmann::json::object()), std::nullopt },
        { "another version", { { "version", 2 }, { "pendingRetrySourcePaths", nlohmann::json::array() },
                                  { "unsavedEditorSourceCounts", { { "/x", 1 } } } },
            std::nullopt },
        { "a missing key", { { "version", 1 }, { "unsavedEditorSourceCounts", { { "/x", 1 } } } }, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LedgerFixture fixture;
        fixture.writeSection(testCase.section);
        auto before = test::readFile(fixture.ledgerFile);
        if (testCase.counts) {
            EXPECT_EQ(fixture.storedCounts(), *testCase.counts);
            continue;
        }
        EXPECT_EQ(fixture.reopened(), Ledger::LoadOutcome(Ledger::UnreadableOrCorrupt { fixture.ledgerFile }));
        EXPECT_THROW(fixture.ledger().protectUnsavedEditorSource("/tmp/a.mov"), Ledger::LedgerError);
        EXPECT_THROW(fixture.ledger().releaseUnsavedEditorSource("/x"), Ledger::LedgerError);
        EXPECT_EQ(test::readFile(fixture.ledgerFile), before);
    }
}

TEST(RecordingRecoveryOwnershipLedger, LegacyKeysAreMergedBeforeAChangeAndRemovedOnlyAfterTheWrite)
{
    struct Case {
        const char* name;
        std::int64_t storedCount;
        std::int64_t expectedAfterProtect;
    };
    std::vector<Case> cases {
        { "the stored count is larger", 5, 6 },
        { "the legacy count is larger", 1, 3 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LedgerFixture fixture;
        fixture.writeSection({ { "version", 1 }, { "pendingRetrySourcePaths", nlohmann::json::array() },
            { "unsavedEditorSourceCounts", { { "/tmp/a.mov", testCase.storedCount } } } });
        fixture.defaults->set(Ledger::legacyPendingRetrySourcePathsKey, DefaultsArray { "/private/tmp/r.mov" });
        fixture.defaults->set(Ledger::legacyUnsavedEditorSourceCountsKey, DefaultsDictionary { { "/private/tmp/a.mov", 2 } });

        fixture.ledger().protectUnsavedEditorSource("/tmp/a.mov");

        EXPECT_EQ(fixture.storedCounts(), (Counts { { "/tmp/a.mov", testCase.expectedAfterProtect } }));
        EXPECT_EQ(fixture.fileContent()["recordingRecoveryOwnership"]["pendingRetrySourcePaths"], (nlohmann::json { "/tmp/r.mov" }));
        EXPECT_FALSE(fixture.defaults->value(Ledger::legacyPendingRetrySourcePathsKey));
        EXPECT_FALSE(fixture.defaults->value(Ledger::legacyUnsavedEditorSourceCountsKey));
    }
}

TEST(RecordingRecoveryOwnershipLedger, InvalidLegacyKeysRefuseEveryChangeAndStay)
{
    struct Case {
        const char* name;
        const char* key;
        DefaultsValue value;
    };
    std::vector<Case> cases {
        { "a Boolean count", Ledger::legacyUnsavedEditorSourceCountsKey, DefaultsDictionary { { "/tmp/a.mov", true } } },
        { "a zero count", Ledger::legacyUnsavedEditorSourceCountsKey, DefaultsDictionary { { "/tmp/a.mov", 0 } } },
        { "a number among the paths", Ledger::legacyPendingRetrySourcePathsKey, DefaultsArray { "/tmp/a.mov", 3 } },
        { "counts that are not a dictionary", Ledger::legacyUnsavedEditorSourceCountsKey, DefaultsArray { "/tmp/a.mov" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LedgerFixture fixture;
        fixture.ledger().protectUnsavedEditorSource("/tmp/a.mov");
        auto before = test::readFile(fixture.ledgerFile);
        fixture.defaults->set(testCase.key, testCase.value);

        EXPECT_THROW(fixture.ledger().migrateLegacyIfNeeded(), Ledger::LedgerError);
        EXPECT_THROW(fixture.ledger().protectUnsavedEditorSource("/tmp/a.mov"), Ledger::LedgerError);
        EXPECT_THROW(fixture.ledger().releaseUnsavedEditorSource("/tmp/a.mov"), Ledger::LedgerError);
        EXPECT_EQ(fixture.reopened(), Ledger::LoadOutcome(Ledger::UnreadableOrCorrupt { fixture.ledgerFile }));
        EXPECT_EQ(test::readFile(fixture.ledgerFile), before);
        EXPECT_EQ(fixture.defaults->value(testCase.key), testCase.value);
    }
}

TEST(RecordingRecoveryOwnershipLedger, WithoutMutationOwnershipOfTheLeaseNothingIsReadOrWritten)
{
    LedgerFixture fixture;
    SharedRecoveryProcessLease idle(fixture.storageRoot(), SharedRecoveryProcessLease::sharedLockFilename);
    Ledger ledger(fixture.ledgerFile, fixture.defaults, &idle);
    EXPECT_THROW(ledger.protectUnsavedEditorSource("/tmp/a.mov"), SharedRecoveryProcessLease::LeaseError);
    EXPECT_EQ(ledger.loadOutcome(), Ledger::LoadOutcome(Ledger::UnreadableOrCorrupt { fixture.ledgerFile }));
    EXPECT_FALSE(std::filesystem::exists(fixture.ledgerFile));
}

}
}
