#include "app/storage/tests/EditDraftStoreFixture.h"

#include "app/model/tests/TranscriptTestSupport.h"
#include "platform/log/Log.h"

#include <nlohmann/json.hpp>
#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>

namespace editDraftStoreListingTests {

using namespace kestrovane;
using test::EditDraftStoreTest;
using test::instantAt;
using test::readFile;
using test::sampleEnvelope;
using test::writeFile;
using State = EditDraftStore::State;

namespace {

enum class StateKind { restorable, newer, corrupt, quarantined, incomplete };

StateKind kindOf(const State& state)
{
    return static_cast<StateKind>(state.index());
}

std::string envelopeText(const EditDraftEnvelope& envelope, const std::function<void(nlohmann::json&)>& change = {})
{
    auto json = nlohmann::json::parse(EditDraftEnvelope::encode(envelope));
    if (change)
        change(json);
    return json.dump();
}

void setModificationTime(const std::filesystem::path& path, std::int64_t seconds)
{
    struct timespec times[2] = { { seconds, 0 }, { seconds, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

}

TEST(EditDraftStoreClassify, AppliesItsTableInOrder)
{
    auto draftID = Uuid::random();
    test::TemporaryPreferences preferences;
    auto envelope = sampleEnvelope(draftID, { "/t/a.mov" });
    auto withTranscript = envelope;
    withTranscript.document.project.id = testProjectID();
    withTranscript.document.project.transcript = helloWorldDocument();
    struct Case {
        const char* name;
        std::string bytes;
        StateKind kind;
    };
    std::vector<Case> cases {
        { "not JSON", "garbage", StateKind::corrupt },
        { "an array", "[1]", StateKind::corrupt },
        { "no schema version", envelopeText(envelope, [](nlohmann::json& json) { json.erase("schemaVersion"); }), StateKind::corrupt },
        { "schema version 0", envelopeText(envelope, [](nlohmann::json& json) { json["schemaVersion"] = 0; }), StateKind::corrupt },
        { "schema version 2", R"({"schemaVersion": 2, "media": [{"path": "/t/a.mov", "isTemporaryRecording": true}]})", StateKind::newer },
        { "current and matching", envelopeText(envelope), StateKind::restorable },
        { "another draft's identifier", envelopeText(sampleEnvelope()), StateKind::corrupt },
        { "refused document format", envelopeText(envelope, [](nlohmann::json& json) { json["document"]["formatVersion"] = 99; }), StateKind::newer },
        { "refused reader version", envelopeText(envelope, [](nlohmann::json& json) { json["document"]["minReaderVersion"] = 7; }), StateKind::newer },
        { "transcript from a newer schema", envelopeText(withTranscript, [](nlohmann::json& json) {
             json["document"]["formatVersion"] = 1;
             json["document"]["minReaderVersion"] = 1;
         }),
            StateKind::newer },
        { "document its reader refuses", envelopeText(envelope, [](nlohmann::json& json) { json["document"]["project"] = 5; }), StateKind::corrupt },
        { "deeply nested", "{\"schemaVersion\":1,\"document\":" + std::string(5000, '[') + std::string(5000, ']') + "}", StateKind::corrupt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto state = EditDraftStore::classify(testCase.bytes, draftID, *preferences.defaults);
        EXPECT_EQ(kindOf(state), testCase.kind);
        if (auto newer = std::get_if<EditDraftStore::Newer>(&state)) {
            EXPECT_EQ(newer->temporaryRecordingPaths, std::vector<std::string> { "/t/a.mov" });
        }
    }
}

TEST_F(EditDraftStoreTest, AMissingFolderListsEmptyAndMaintenanceDoesNothing)
{
    EXPECT_TRUE(store.entries().empty());
    EXPECT_TRUE(store.quarantineCorruptDrafts(instantAt(1'800'000'000), {}).empty());
    EXPECT_TRUE(store.prune(instantAt(1'800'000'000), {}).empty());
    EXPECT_TRUE(store.referencedTemporaryRecordingPaths({}).empty());
    EXPECT_FALSE(std::filesystem::exists(draftsFolder()));
}

TEST_F(EditDraftStoreTest, ListsOnlyRealFoldersNamedAfterADraftInUpperCaseOrder)
{
    auto upper = *Uuid::fromString("B0000000-0000-4000-8000-000000000000");
    commit(sampleEnvelope(upper));
    std::filesystem::create_directories(draftsFolder() / "a0000000-0000-4000-8000-000000000000");
    std::filesystem::create_directories(draftsFolder() / ".C0000000-0000-4000-8000-000000000000");
    std::filesystem::create_directories(draftsFolder() / "not-a-draft");
    put(draftsFolder() / "D0000000-0000-4000-8000-000000000000", "file");
    std::filesystem::create_directory_symlink(draftsFolder() / "not-a-draft", draftsFolder() / "E0000000-0000-4000-8000-000000000000");

    auto folders = store.draftFolders();
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0].first.string(), "A0000000-0000-4000-8000-000000000000");
    EXPECT_EQ(folders[0].second, draftsFolder() / "a0000000-0000-4000-8000-000000000000");
    EXPECT_EQ(folders[1].first, upper);

    store.prune(instantAt(1'800'000'000'0), {});
    EXPECT_TRUE(std::filesystem::exists(draftsFolder() / "not-a-draft"));
    EXPECT_TRUE(std::filesystem::exists(draftsFolder() / ".C0000000-0000-4000-8000-000000000000"));
    EXPECT_TRUE(std::filesystem::exists(draftsFolder() / "D0000000-0000-4000-8000-000000000000"));
    EXPECT_TRUE(std::filesystem::is_symlink(draftsFolder() / "E0000000-0000-4000-8000-000000000000"));
}

TEST_F(EditDraftStoreTest, EntriesDescribeEachFolder)
{
    auto restorable = sampleEnvelope(Uuid::random(), { "/t/r.mov" });
    commit(restorable);
    auto restorableFolder = folderOf(restorable.draftID);
    put(restorableFolder / ".draft.json.1234.tmp", std::string(5000, 'x'));
    auto draftBytes = static_cast<std::int64_t>(readFile(restorableFolder / "draft.json").size() + readFile(restorableFolder / "protection.json").size());

    auto incomplete = Uuid::random();
    std::string incompleteRecord = R"({"schemaVersion":1,"temporaryRecordingPaths":["/t/i.mov"]})";
    put(folderOf(incomplete) / "protection.json", incompleteRecord);
    put(folderOf(incomplete) / "screenshot-A.png", "12345");
    std::filesystem::create_directory(folderOf(incomplete) / "sub");
    setModificationTime(folderOf(incomplete) / "protection.json", 1'700'000'000);
    setModificationTime(folderOf(incomplete) / "screenshot-A.png", 1'700'000'100);

    auto quarantined = Uuid::random();
    put(folderOf(quarantined) / "draft.json.corrupt-17", "bad");
    auto quarantinedWithEnvelope = sampleEnvelope();
    commit(quarantinedWithEnvelope);
    put(folderOf(quarantinedWithEnvelope.draftID) / "draft.json.corrupt-17", "bad");

    auto oversized = Uuid::random();
    put(folderOf(oversized) / "draft.json", std::string(static_cast<std::size_t>(EditDraftLimits::production().maximumDraftBytes) + 1, ' '));

    auto linked = Uuid::random();
    std::filesystem::create_directories(folderOf(linked));
    std::filesystem::create_symlink(restorableFolder / "draft.json", folderOf(linked) / "draft.json");

    auto empty = Uuid::random();
    std::filesystem::create_directories(folderOf(empty));
    setModificationTime(folderOf(empty), 1'600'000'000);

    struct Case {
        const char* name;
        Uuid draftID;
        StateKind kind;
        std::optional<std::int64_t> size;
        std::optional<Iso8601::Instant> modifiedAt;
    };
    std::vector<Case> cases {
        { "restorable, temporary file not counted", restorable.draftID, StateKind::restorable, draftBytes, std::nullopt },
        { "protection and image only", incomplete, StateKind::incomplete, static_cast<std::int64_t>(incompleteRecord.size()) + 5, instantAt(1'700'000'100) },
        { "set-aside envelope only", quarantined, StateKind::quarantined, 3, std::nullopt },
        { "set-aside and current envelope", quarantinedWithEnvelope.draftID, StateKind::restorable, std::nullopt, std::nullopt },
        { "one byte over the limit", oversized, StateKind::corrupt, EditDraftLimits::production().maximumDraftBytes + 1, std::nullopt },
        { "linked envelope counts as absent", linked, StateKind::incomplete, 0, std::nullopt },
        { "empty folder dates from itself", empty, StateKind::incomplete, 0, instantAt(1'600'000'000) },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto listed = store.entry(testCase.draftID, folderOf(testCase.draftID));
        EXPECT_EQ(kindOf(listed.state), testCase.kind);
        if (testCase.size) {
            EXPECT_EQ(listed.sizeBytes, *testCase.size);
        }
        if (testCase.modifiedAt) {
            EXPECT_EQ(listed.modifiedAt, *testCase.modifiedAt);
        }
    }
    EXPECT_TRUE(store.referencedTemporaryRecordingPaths({}).contains("/t/i.mov"));
}

TEST_F(EditDraftStoreTest, QuarantineMovesOnlyCorruptEnvelopesAside)
{
    auto corrupt = Uuid::random();
    put(folderOf(corrupt) / "draft.json", "garbage");
    put(folderOf(corrupt) / "protection.json", R"({"schemaVersion":1,"temporaryRecordingPaths":["/t/c.mov"]})");
    auto newer = Uuid::random();
    put(folderOf(newer) / "draft.json", R"({"schemaVersion": 2, "media": [{"path": "/t/n.mov", "isTemporaryRecording": true}]})");
    auto excluded = Uuid::random();
    put(folderOf(excluded) / "draft.json", "garbage");
    auto good = sampleEnvelope();
    commit(good);

    std::vector<LogRecord> lines;
    ScopedLogCapture capture([&](const LogRecord& line) { lines.push_back(line); });
    auto now = instantAt(1'800'000'000, 999'999);
    EXPECT_EQ(store.quarantineCorruptDrafts(now, { excluded }), std::vector<Uuid> { corrupt });
    EXPECT_EQ(namesIn(folderOf(corrupt)), (std::set<std::string> { "draft.json.corrupt-1800000000", "protection.json" }));
    EXPECT_TRUE(std::filesystem::exists(folderOf(newer) / "draft.json"));
    EXPECT_TRUE(std::filesystem::exists(folderOf(excluded) / "draft.json"));
    EXPECT_EQ(kindOf(store.entry(corrupt, folderOf(corrupt)).state), StateKind::quarantined);
    auto referenced = store.referencedTemporaryRecordingPaths({});
    EXPECT_TRUE(referenced.contains("/t/c.mov"));
    EXPECT_TRUE(referenced.contains("/t/n.mov"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].category, "EditDraftStore");
    EXPECT_EQ(lines[0].level, LogLevel::error);
    EXPECT_EQ(lines[0].message, "Quarantined an unreadable edit draft");
    EXPECT_EQ(lines[0].renderedText().find(corrupt.string()), std::string::npos) << "identifiers are private";

    // A second quarantine in the same second takes a longer name.
    put(folderOf(corrupt) / "draft.json", "garbage again");
    auto second = store.quarantineCorruptDrafts(now, {});
    EXPECT_EQ(std::set<Uuid>(second.begin(), second.end()), (std::set<Uuid> { corrupt, excluded }));
    auto names = namesIn(folderOf(corrupt));
    EXPECT_EQ(names.size(), 3u);
    bool sawLonger = false;
    for (const auto& name : names) {
        if (name.starts_with("draft.json.corrupt-1800000000-")) {
            sawLonger = true;
            auto suffix = name.substr(std::string("draft.json.corrupt-1800000000-").size());
            EXPECT_EQ(suffix.size(), 8u);
            EXPECT_TRUE(std::all_of(suffix.begin(), suffix.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) && !std::islower(static_cast<unsigned char>(c)); }));
        }
    }
    EXPECT_TRUE(sawLonger);

    // A failed rename is logged with its errno and skipped.
    put(folderOf(corrupt) / "draft.json", "garbage");
    lines.clear();
    fileSystem.fail(FileCall::rename, EACCES, 1);
    EXPECT_TRUE(store.quarantineCorruptDrafts(now, {}).empty());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "Could not quarantine an unreadable edit draft");
    EXPECT_NE(lines[0].renderedText().find("errno=13"), std::string::npos) << lines[0].renderedText();
}

TEST_F(EditDraftStoreTest, PruningRemovesInterruptedWritesAndChosenDrafts)
{
    auto now = instantAt(1'800'000'000);
    auto kept = sampleEnvelope();
    kept.writtenAt = now;
    commit(kept);
    put(folderOf(kept.draftID) / ".draft.json.A.tmp", "partial");
    auto expired = sampleEnvelope();
    expired.writtenAt = now - std::chrono::hours(24 * 31);
    commit(expired);
    auto protectedIncomplete = Uuid::random();
    put(folderOf(protectedIncomplete) / ".protection.json.B.tmp", "partial");
    auto incomplete = Uuid::random();
    std::filesystem::create_directories(folderOf(incomplete));
    auto newer = Uuid::random();
    put(folderOf(newer) / "draft.json", R"({"schemaVersion": 5})");
    setModificationTime(folderOf(newer) / "draft.json", 0);

    auto removed = store.prune(now, { protectedIncomplete });
    std::set<Uuid> removedSet(removed.begin(), removed.end());
    EXPECT_EQ(removedSet, (std::set<Uuid> { expired.draftID, incomplete }));
    EXPECT_EQ(namesIn(folderOf(kept.draftID)), (std::set<std::string> { "draft.json", "protection.json" }));
    EXPECT_TRUE(std::filesystem::exists(folderOf(protectedIncomplete) / ".protection.json.B.tmp"));
    EXPECT_TRUE(std::filesystem::exists(folderOf(newer)));
    EXPECT_FALSE(std::filesystem::exists(folderOf(expired.draftID)));
}

TEST_F(EditDraftStoreTest, ALateProtectionIsAskedRightBeforeEachRemovalAndHeldAcrossIt)
{
    auto now = instantAt(1'800'000'000);
    auto expired = [&] {
        auto envelope = sampleEnvelope();
        envelope.writtenAt = now - std::chrono::hours(24 * 31);
        commit(envelope);
        return envelope.draftID;
    };
    auto lateProtected = expired();
    auto unprotected = expired();
    auto interrupted = Uuid::random();
    put(folderOf(interrupted) / ".draft.json.C.tmp", "partial");

    std::vector<Uuid> asked;
    bool removalInsideTheCall = false;
    auto removed = store.prune(now, {}, [&](const Uuid& draftID, const std::function<void()>& removal) {
        asked.push_back(draftID);
        if (draftID == lateProtected || draftID == interrupted)
            return;
        removal();
        removalInsideTheCall = !std::filesystem::exists(folderOf(draftID));
    });

    EXPECT_EQ(removed, std::vector<Uuid> { unprotected });
    EXPECT_TRUE(removalInsideTheCall);
    EXPECT_TRUE(std::filesystem::exists(folderOf(lateProtected)));
    EXPECT_TRUE(std::filesystem::exists(folderOf(interrupted) / ".draft.json.C.tmp"));
    EXPECT_NE(std::find(asked.begin(), asked.end(), interrupted), asked.end());
}

TEST_F(EditDraftStoreTest, AFailedDeletionIsLoggedAndPruningGoesOn)
{
    auto now = instantAt(1'800'000'000);
    auto first = Uuid::random();
    auto second = Uuid::random();
    std::filesystem::create_directories(folderOf(first));
    std::filesystem::create_directories(folderOf(second));
    std::vector<LogRecord> lines;
    ScopedLogCapture capture([&](const LogRecord& line) { lines.push_back(line); });
    fileSystem.fail(FileCall::unlink, EBUSY, -1, first.string());
    EXPECT_EQ(store.prune(now, {}), std::vector<Uuid> { second });
    EXPECT_TRUE(std::filesystem::exists(folderOf(first)));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "Could not remove an old edit draft");
}

TEST_F(EditDraftStoreTest, ReferencedPathsInBothFormsExceptExcludedDrafts)
{
    std::filesystem::create_directories(storageRoot() / "real");
    put(storageRoot() / "real" / "rec.mov", "movie");
    std::filesystem::create_directory_symlink(storageRoot() / "real", storageRoot() / "link");
    std::string climbing = (storageRoot() / "link" / "sub" / ".." / "rec.mov").string();
    std::filesystem::create_directories(storageRoot() / "link" / "sub");

    auto first = Uuid::random();
    put(folderOf(first) / "protection.json", nlohmann::json({ { "schemaVersion", 1 }, { "temporaryRecordingPaths", { climbing } } }).dump());
    auto excluded = sampleEnvelope(Uuid::random(), { "/t/excluded.mov" });
    commit(excluded);

    auto referenced = store.referencedTemporaryRecordingPaths({ excluded.draftID });
    EXPECT_EQ(referenced, (std::unordered_set<std::string> { (storageRoot() / "link" / "rec.mov").string(), std::filesystem::canonical(storageRoot() / "real" / "rec.mov").string() }));
    EXPECT_TRUE(store.referencedTemporaryRecordingPaths({}).contains("/t/excluded.mov"));
}

}
