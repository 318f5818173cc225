#include "app/recovery/recordings/tests/RescueStoreFixture.h"

#include "platform/defaults/UserDefaults.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::recordingRescueNoticesTests {
namespace {

struct NoticesFixture : test::RescueStoreFixture {
    // A rescue folder under the root holding the files named (each with a little content).
    std::filesystem::path folderWith(const std::string& name, const std::vector<std::string>& files)
    {
        auto url = root / name;
        std::filesystem::create_directories(url);
        for (const auto& file : files)
            test::writeFile(url / file, "x");
        return url;
    }
    RecordingRescueNoticeJournal::Record prepare(const std::filesystem::path& folder, double createdAt, const std::string& context = "journal-context")
    {
        return store().noticeJournal().prepare(folder, { { (sources / "a.mov").string(), "a.mov" } }, context, createdAt, "9.9", "99");
    }
    std::optional<std::string> peekedFolderName()
    {
        auto notice = store().peekPendingNotice();
        return notice ? std::optional(notice->directoryURL.filename().string()) : std::nullopt;
    }
    void setLegacyArray(const std::vector<std::filesystem::path>& folders)
    {
        DefaultsArray array;
        for (const auto& folder : folders)
            array.push_back(DefaultsValue(folder.string()));
        defaults->set(RecordingRescueStore::pendingDirectoryPathsKey, array);
    }
};

const RecordingRescueManifest sampleManifest { *Iso8601::instant("2024-03-05T13:07:09Z", Iso8601::Fraction::none), "launch-crash-orphan",
    { "a.mov", "b.input.jsonl" }, "1.2", "42" };

TEST(RecordingRescueNotices, TheManifestHasExactlyFiveSortedKeysPrettyPrintedAndDecodesStrictly)
{
    EXPECT_EQ(sampleManifest.encoded(), "{\n"
                                        "  \"appVersion\": \"1.2\",\n"
                                        "  \"buildNumber\": \"42\",\n"
                                        "  \"context\": \"launch-crash-orphan\",\n"
                                        "  \"createdAt\": \"2024-03-05T13:07:09Z\",\n"
                                        "  \"rescuedFiles\": [\n"
                                        "    \"a.mov\",\n"
                                        "    \"b.input.jsonl\"\n"
                                        "  ]\n"
                                        "}");
    EXPECT_EQ(RecordingRescueManifest::decode(sampleManifest.encoded()), sampleManifest);
    const std::string good = R"({"appVersion":"1.2","buildNumber":"42","context":"launch-crash-orphan","createdAt":"2024-03-05T13:07:09Z",)"
                             R"("rescuedFiles":["a.mov","b.input.jsonl"],"extra":7})";
    EXPECT_EQ(RecordingRescueManifest::decode(good), sampleManifest) << "other keys are ignored";
    const std::vector<std::pair<const char*, std::string>> bad {
        { "fraction", R"({"appVersion":"1","buildNumber":"1","context":"c","createdAt":"2024-03-05T13:07:09.5Z","rescuedFiles":[]})" },
        { "offset", R"({"appVersion":"1","buildNumber":"1","context":"c","createdAt":"2024-03-05T13:07:09+01:00","rescuedFiles":[]})" },
        { "missing key", R"({"appVersion":"1","buildNumber":"1","createdAt":"2024-03-05T13:07:09Z","rescuedFiles":[]})" },
        { "number for text", R"({"appVersion":1,"buildNumber":"1","context":"c","createdAt":"2024-03-05T13:07:09Z","rescuedFiles":[]})" },
        { "file not text", R"({"appVersion":"1","buildNumber":"1","context":"c","createdAt":"2024-03-05T13:07:09Z","rescuedFiles":[1]})" },
        { "not an object", "[]" },
        { "not JSON", "manifest" },
    };
    for (const auto& [name, text] : bad)
        EXPECT_FALSE(RecordingRescueManifest::decode(text)) << name;
}

TEST(RecordingRescueNotices, AScannedFolderTakesItsManifestOrElseUnknownAndTheFolderDate)
{
    NoticesFixture fixture;
    auto folder = fixture.folderWith("20240101-000000", { "b.mov", "a.mov" });
    test::writeFile(folder / "manifest.json", sampleManifest.encoded());
    auto notice = fixture.store().peekPendingNotice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->directoryURL, folder);
    auto expected = sampleManifest;
    expected.rescuedFiles = { "a.mov", "b.mov" };
    EXPECT_EQ(notice->manifest, expected) << "only the regular files present count, whatever the manifest lists";

    // A fraction of a second makes the manifest absent.
    auto fractional = sampleManifest.encoded();
    fractional.replace(fractional.find("09Z"), 3, "09.250Z");
    test::writeFile(folder / "manifest.json", fractional);
    const auto before = std::chrono::system_clock::now() - std::chrono::minutes(5);
    notice = fixture.store().peekPendingNotice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->manifest.context, "unknown");
    EXPECT_EQ(notice->manifest.appVersion, "unknown");
    EXPECT_EQ(notice->manifest.buildNumber, "unknown");
    EXPECT_GT(notice->manifest.createdAt, before);
    EXPECT_LT(notice->manifest.createdAt, std::chrono::system_clock::now() + std::chrono::minutes(1));
}

TEST(RecordingRescueNotices, FoldersWithOnlyTheManifestHiddenFilesOrLinksAreSkipped)
{
    NoticesFixture fixture;
    auto onlyManifest = fixture.folderWith("20240101-000001", {});
    test::writeFile(onlyManifest / "manifest.json", sampleManifest.encoded());
    auto hidden = fixture.folderWith("20240101-000002", { ".hidden.mov" });
    auto links = fixture.folderWith("20240101-000003", {});
    std::filesystem::create_symlink(fixture.file("elsewhere.mov"), links / "link.mov");
    std::filesystem::create_directory(links / "sub.mov");
    std::filesystem::create_directory_symlink(fixture.sources, fixture.root / "20240101-000000-link");
    fixture.folderWith("20240101-000004", { "real.mov" });
    EXPECT_EQ(fixture.peekedFolderName(), "20240101-000004");
    (void)hidden;
}

TEST(RecordingRescueNotices, AFolderInTheJournalAndTheDefaultsIsOfferedOnceWithTheJournalsValuesAndAcknowledgedEverywhere)
{
    NoticesFixture fixture;
    auto folder = fixture.folderWith("20240101-000005", { "a.mov" });
    auto later = fixture.folderWith("20240101-000006", { "b.mov" });
    fixture.prepare(folder, 100);
    fixture.defaults->set(RecordingRescueStore::legacyPendingDirectoryPathKey, folder.string());
    fixture.setLegacyArray({ folder, later });
    auto store = fixture.store();
    auto notice = store.peekPendingNotice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->directoryURL, folder);
    EXPECT_EQ(notice->manifest.context, "journal-context");
    EXPECT_EQ(notice->manifest.appVersion, "9.9");
    EXPECT_EQ(store.peekPendingNotice(), notice) << "a peek changes nothing";

    store.acknowledgePendingNotice(*notice, fixture.now);
    EXPECT_FALSE(fixture.defaults->value(RecordingRescueStore::legacyPendingDirectoryPathKey));
    auto array = fixture.defaults->arrayValue(RecordingRescueStore::pendingDirectoryPathsKey);
    ASSERT_TRUE(array);
    EXPECT_EQ(*array, (DefaultsArray { DefaultsValue(later.string()) }));
    EXPECT_EQ(fixture.peekedFolderName(), "20240101-000006");
}

// One peek answers for two stores only where both read the same journal, defaults and folders: each
// other store here finds a folder the fixture's cannot.
TEST(RecordingRescueNotices, AStorePeeksTheSameAsAnotherOnlyWhereItReadsTheSamePlaces)
{
    struct Case {
        std::string name;
        std::function<RecordingRescueStore(NoticesFixture&)> other;
        // Leaves a pending folder that the other store reads; answers it.
        std::function<std::filesystem::path(NoticesFixture&, const RecordingRescueStore&)> arrange;
        bool same;
    };
    const auto elsewhere = [](NoticesFixture& fixture) {
        const auto folder = fixture.folder / "elsewhere" / "20240101-000000";
        std::filesystem::create_directories(folder);
        test::writeFile(folder / "a.mov", "x");
        return folder;
    };
    const std::vector<Case> cases {
        { "the fixture's places",
            [](NoticesFixture& fixture) { return fixture.store(); },
            [](NoticesFixture& fixture, const RecordingRescueStore&) { return fixture.folderWith("20240101-000000", { "a.mov" }); }, true },
        { "another root",
            [](NoticesFixture& fixture) {
                return RecordingRescueStore({ .directoryURL = fixture.folder / "other" / RecordingRescueStore::rescueFolderName }, fixture.defaults,
                    &fixture.lease, fixture.fileSystem);
            },
            [](NoticesFixture& fixture, const RecordingRescueStore&) {
                const auto folder = fixture.folder / "other" / RecordingRescueStore::rescueFolderName / "20240101-000000";
                std::filesystem::create_directories(folder);
                test::writeFile(folder / "a.mov", "x");
                return folder;
            },
            false },
        { "another journal",
            [](NoticesFixture& fixture) {
                return RecordingRescueStore({ .journalURL = fixture.folder / "other-notices.json" }, fixture.defaults, &fixture.lease, fixture.fileSystem);
            },
            [elsewhere](NoticesFixture& fixture, const RecordingRescueStore& other) {
                const auto folder = elsewhere(fixture);
                other.noticeJournal().prepare(folder, { { (fixture.sources / "a.mov").string(), "a.mov" } }, "journal-context", 1.0, "9.9", "99");
                return folder;
            },
            false },
        { "other defaults",
            [elsewhere](NoticesFixture& fixture) {
                const auto defaults = std::make_shared<UserDefaults>(fixture.folder / "other-defaults.json");
                defaults->set(RecordingRescueStore::legacyPendingDirectoryPathKey, elsewhere(fixture).string());
                return RecordingRescueStore({}, defaults, &fixture.lease, fixture.fileSystem);
            },
            [elsewhere](NoticesFixture& fixture, const RecordingRescueStore&) { return elsewhere(fixture); },
            false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        NoticesFixture fixture;
        const auto other = testCase.other(fixture);
        const auto folder = testCase.arrange(fixture, other);
        const auto store = fixture.store();
        EXPECT_EQ(store.peeksTheSameAs(other), testCase.same);
        EXPECT_EQ(other.peeksTheSameAs(store), testCase.same);
        const auto peeked = other.peekPendingNotice();
        ASSERT_TRUE(peeked);
        EXPECT_EQ(peeked->directoryURL, folder);
        const auto own = store.peekPendingNotice();
        EXPECT_EQ(own.has_value(), testCase.same);
    }
}

TEST(RecordingRescueNotices, TheOlderUnacknowledgedRecordComesFirst)
{
    NoticesFixture fixture;
    auto newer = fixture.folderWith("20240101-000007", { "a.mov" });
    auto older = fixture.folderWith("20240101-000008", { "a.mov" });
    fixture.prepare(newer, 200);
    fixture.prepare(older, 100);
    EXPECT_EQ(fixture.peekedFolderName(), "20240101-000008");
}

TEST(RecordingRescueNotices, AcknowledgingAScannedFolderAddsAnAcknowledgementOnlyRecordAndTheNextFolderIsOffered)
{
    NoticesFixture fixture;
    fixture.folderWith("20240101-000009", { "a.mov" });
    fixture.folderWith("20240101-000010", { "b.mov" });
    auto store = fixture.store();
    auto notice = store.peekPendingNotice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->directoryURL.filename(), "20240101-000009");
    store.acknowledgePendingNotice(*notice, fixture.now);
    const auto records = store.noticeJournal().records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].acknowledgedAt);
    EXPECT_TRUE(records[0].plannedEntries.empty());
    EXPECT_EQ(fixture.peekedFolderName(), "20240101-000010");
    store.acknowledgePendingNotice(*store.peekPendingNotice(), fixture.now);
    EXPECT_FALSE(store.peekPendingNotice());
}

TEST(RecordingRescueNotices, ARescueLeavesANoticeThatAnAcknowledgementEnds)
{
    NoticesFixture fixture;
    auto store = fixture.store();
    auto notice = store.rescue({ fixture.file("Recording_A.mov") }, "stopRecording-mergeFailed", fixture.now, false);
    ASSERT_TRUE(notice);
    EXPECT_EQ(store.peekPendingNotice(), notice);
    store.acknowledgePendingNotice(*notice, fixture.now);
    EXPECT_FALSE(store.peekPendingNotice());
    EXPECT_FALSE(fixture.defaults->value(RecordingRescueStore::pendingDirectoryPathsKey));
}

TEST(RecordingRescueNotices, UnreadableNoticeRecordsGiveTheMetadataUnavailableErrorNamingBothPaths)
{
    struct Case {
        const char* name;
        std::function<void(NoticesFixture&)> arrange;
    };
    const Case cases[] = {
        { "root is a file", [](NoticesFixture& f) { test::writeFile(f.root, "x"); } },
        { "root is a link", [](NoticesFixture& f) { std::filesystem::create_directory_symlink(f.sources, f.root); } },
        { "journal is corrupt", [](NoticesFixture& f) {
             f.folderWith("20240101-000011", { "a.mov" });
             test::writeFile(f.store().noticeJournal().storageURL(), "{not json");
             std::filesystem::permissions(f.store().noticeJournal().storageURL(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
         } },
    };
    for (const auto& testCase : cases) {
        NoticesFixture fixture;
        testCase.arrange(fixture);
        auto store = fixture.store();
        const auto journal = store.noticeJournal().storageURL();
        const auto before = std::filesystem::exists(journal) ? std::optional(test::readFile(journal)) : std::nullopt;
        try {
            store.peekPendingNotice();
            ADD_FAILURE() << testCase.name;
        } catch (const RecordingRescueNoticeMetadataUnavailableError& error) {
            EXPECT_EQ(error, RecordingRescueNoticeMetadataUnavailableError(fixture.root, journal)) << testCase.name;
            EXPECT_EQ(error.errorDescription(), "Kestrovane couldn\u2019t verify its recovered-recording notices, so it did not mark any recovery "
                                                "as reviewed. Check this folder for recording files:\n"
                    + fixture.root.string() + "\nRecovery journal:\n" + journal.string())
                << testCase.name;
        }
        if (std::string(testCase.name) != "journal is corrupt")
            continue;
        // Only the journal decides an acknowledgement; a corrupt one is refused and never repaired.
        EXPECT_THROW(store.acknowledgePendingNotice({ fixture.root / "x", {} }, fixture.now), RecordingRescueNoticeMetadataUnavailableError);
        const auto after = std::filesystem::exists(journal) ? std::optional(test::readFile(journal)) : std::nullopt;
        EXPECT_EQ(after, before);
    }
}

TEST(RecordingRescueNotices, AFailedAcknowledgementLeavesTheDefaultsList)
{
    NoticesFixture fixture;
    auto folder = fixture.folderWith("20240101-000012", { "a.mov" });
    fixture.setLegacyArray({ folder });
    auto store = fixture.store();
    auto notice = store.peekPendingNotice();
    ASSERT_TRUE(notice);
    test::writeFile(store.noticeJournal().storageURL(), "{not json");
    EXPECT_THROW(store.acknowledgePendingNotice(*notice, fixture.now), RecordingRescueNoticeMetadataUnavailableError);
    EXPECT_EQ(fixture.defaults->arrayValue(RecordingRescueStore::pendingDirectoryPathsKey), (DefaultsArray { DefaultsValue(folder.string()) }));
}

TEST(RecordingRescueNotices, ARescueFoldsTheSingleOlderKeyIntoTheList)
{
    NoticesFixture fixture;
    auto old = fixture.folderWith("20200101-000000", { "old.mov" });
    fixture.defaults->set(RecordingRescueStore::legacyPendingDirectoryPathKey, old.string());
    auto notice = fixture.store().rescue({ fixture.file("Recording_A.mov") }, "test", fixture.now, false);
    ASSERT_TRUE(notice);
    EXPECT_FALSE(fixture.defaults->value(RecordingRescueStore::legacyPendingDirectoryPathKey));
    EXPECT_EQ(fixture.defaults->arrayValue(RecordingRescueStore::pendingDirectoryPathsKey),
        (DefaultsArray { DefaultsValue(old.string()), DefaultsValue(notice->directoryURL.string()) }));
}

}
}
