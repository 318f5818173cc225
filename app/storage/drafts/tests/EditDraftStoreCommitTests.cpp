#include "app/storage/tests/EditDraftStoreFixture.h"

#include "platform/fs/FileError.h"
#include "platform/fs/PosixError.h"
#include "tests/support/FileModes.h"

#include <sys/stat.h>
#include <sys/xattr.h>

namespace editDraftStoreCommitTests {

using namespace kestrovane;
using test::EditDraftStoreTest;
using test::readFile;
using test::sampleEnvelope;
using test::writeFile;
using StoreError = EditDraftStore::StoreError;

namespace {

using test::modeOf;

std::optional<StoreError::Kind> storeErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const StoreError& error) {
        return error.kind();
    }
    return std::nullopt;
}

}

TEST_F(EditDraftStoreTest, EncodeRefusesOnlyAboveTheLimit)
{
    auto envelope = sampleEnvelope();
    auto exact = store.encode(envelope, std::string(100, 'p'));
    EditDraftLimits limits = EditDraftLimits::production();
    limits.maximumDraftBytes = exact.byteCount();
    EditDraftStore tight(draftsFolder(), limits, &lease, preferences.defaults);
    EXPECT_NO_THROW(tight.encode(envelope, std::string(100, 'p')));
    try {
        tight.encode(envelope, std::string(101, 'p'));
        FAIL() << "a draft above the limit was encoded";
    } catch (const StoreError& error) {
        EXPECT_EQ(error, StoreError::draftTooLarge(exact.byteCount() + 1));
    }
    EXPECT_FALSE(std::filesystem::exists(draftsFolder()));
}

TEST_F(EditDraftStoreTest, EncodeNamesAFreshImageOnlyForNewBytes)
{
    auto envelope = sampleEnvelope(Uuid::random(), { "/t/a.mov" });
    envelope.screenshotImageName = "screenshot-OLD.png";
    auto withBytes = store.encode(envelope, std::string("png"));
    ASSERT_TRUE(withBytes.screenshotImageName);
    EXPECT_NE(*withBytes.screenshotImageName, "screenshot-OLD.png");
    EXPECT_TRUE(EditDraftStore::isScreenshotImageName(*withBytes.screenshotImageName));
    EXPECT_EQ(EditDraftEnvelope::decode(withBytes.json, *preferences.defaults).screenshotImageName, withBytes.screenshotImageName);
    EXPECT_EQ(withBytes.protection, (EditDraftStore::Protection { 1, { "/t/a.mov" } }));
    EXPECT_EQ(store.encode(envelope, std::nullopt).screenshotImageName, "screenshot-OLD.png");
}

TEST_F(EditDraftStoreTest, FirstCommitMakesPrivateFoldersAndTightensWiderOnes)
{
    std::filesystem::create_directories(draftsFolder());
    ::chmod(draftsFolder().c_str(), 0755);
    auto envelope = sampleEnvelope();
    auto result = commit(envelope);
    EXPECT_EQ(result.screenshotImageName, std::nullopt);
    EXPECT_EQ(modeOf(draftsFolder()), 0700);
    EXPECT_EQ(modeOf(folderOf(envelope.draftID)), 0700);
    EXPECT_EQ(modeOf(folderOf(envelope.draftID) / "draft.json"), 0600);
    EXPECT_EQ(modeOf(folderOf(envelope.draftID) / "protection.json"), 0600);
    EXPECT_EQ(readFile(folderOf(envelope.draftID) / "draft.json"), EditDraftEnvelope::encode(envelope));
    EXPECT_EQ(readFile(folderOf(envelope.draftID) / "protection.json"), R"({"schemaVersion":1,"temporaryRecordingPaths":[]})");
    char value[16] {};
    auto length = ::getxattr(draftsFolder().c_str(), "user.xdg.robots.backup", value, sizeof value);
    if (length >= 0)
        EXPECT_EQ(std::string(value, static_cast<std::size_t>(length)), "false");
    else
        EXPECT_EQ(errno, ENOTSUP) << "only a file system without user attributes may lack the mark";
}

TEST_F(EditDraftStoreTest, FoldersThatAreNotRealFoldersAreRefused)
{
    auto envelope = sampleEnvelope();
    struct Case {
        const char* name;
        std::function<void()> prepare;
    };
    std::vector<Case> cases {
        { "drafts folder is a file", [&] { writeFile(draftsFolder(), "x"); } },
        { "drafts folder is a link to a folder", [&] {
             std::filesystem::create_directory(storageRoot() / "elsewhere");
             std::filesystem::create_directory_symlink(storageRoot() / "elsewhere", draftsFolder());
         } },
        { "draft folder is a file", [&] {
             std::filesystem::create_directory(draftsFolder());
             writeFile(folderOf(envelope.draftID), "x");
         } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        testCase.prepare();
        EXPECT_EQ(storeErrorOf([&] { commit(envelope); }), StoreError::Kind::invalidDirectory);
        EXPECT_FALSE(std::filesystem::exists(storageRoot() / "elsewhere" / envelope.draftID.string()));
        std::filesystem::remove_all(draftsFolder());
        std::filesystem::remove_all(storageRoot() / "elsewhere");
    }
}

TEST_F(EditDraftStoreTest, KeptImageStaysAndOtherValidImagesGo)
{
    auto envelope = sampleEnvelope();
    auto first = commit(envelope, std::string("first png"));
    ASSERT_TRUE(first.screenshotImageName);
    auto folder = folderOf(envelope.draftID);
    writeFile(folder / "screenshot-stale.png", "old");
    writeFile(folder / "screenshot-upper.PNG", "kept");
    writeFile(folder / "notes.txt", "kept");

    envelope.screenshotImageName = first.screenshotImageName;
    auto second = commit(envelope);
    EXPECT_EQ(second.screenshotImageName, first.screenshotImageName);
    EXPECT_EQ(namesIn(folder), (std::set<std::string> { "draft.json", "protection.json", *first.screenshotImageName, "screenshot-upper.PNG", "notes.txt" }));
    EXPECT_EQ(readFile(folder / *first.screenshotImageName), "first png");
    EXPECT_EQ(modeOf(folder / *first.screenshotImageName), 0600);
}

TEST_F(EditDraftStoreTest, BytesWithoutANameWriteNoImageAndClearTheOthers)
{
    auto envelope = sampleEnvelope();
    commit(envelope, std::string("first png"));
    auto folder = folderOf(envelope.draftID);
    EditDraftStore::EncodedDraft draft { envelope.draftID, EditDraftEnvelope::encode(envelope), {}, std::string("png"), std::nullopt };
    auto result = store.commit(draft);
    EXPECT_EQ(result, (EditDraftStore::WriteResult { std::nullopt, draft.byteCount() }));
    EXPECT_EQ(namesIn(folder), (std::set<std::string> { "draft.json", "protection.json" }));
}

TEST_F(EditDraftStoreTest, AMissingOrInvalidKeptImageFailsBeforeAnythingIsWritten)
{
    auto envelope = sampleEnvelope(Uuid::random(), { "/t/a.mov" });
    commit(envelope);
    auto folder = folderOf(envelope.draftID);
    std::filesystem::create_directory(folder / "screenshot-folder.png");
    writeFile(storageRoot() / "target.png", "png");
    std::filesystem::create_symlink(storageRoot() / "target.png", folder / "screenshot-link.png");
    writeFile(folder / "screenshot-a..png", "png");
    std::string draftBefore = readFile(folder / "draft.json");
    std::string protectionBefore = readFile(folder / "protection.json");

    for (const char* name : { "screenshot-missing.png", "screenshot-folder.png", "screenshot-link.png", "screenshot-a..png" }) {
        SCOPED_TRACE(name);
        auto changed = sampleEnvelope(envelope.draftID, { "/t/b.mov" });
        changed.screenshotImageName = name;
        EXPECT_EQ(storeErrorOf([&] { commit(changed); }), StoreError::Kind::missingScreenshotImage);
        EXPECT_EQ(readFile(folder / "draft.json"), draftBefore);
        EXPECT_EQ(readFile(folder / "protection.json"), protectionBefore);
    }
}

TEST_F(EditDraftStoreTest, ProtectionIsWidenedFirstThenNarrowedToTheDraftsOwnList)
{
    struct Case {
        const char* name;
        std::optional<std::string> previousRecord;
        std::vector<std::string> paths;
        std::vector<std::string> widened;
        int protectionWrites;
    };
    std::vector<Case> cases {
        { "previous A and B, new C", R"({"schemaVersion":1,"temporaryRecordingPaths":["/t/A.mov","/t/B.mov"]})", { "/t/C.mov" }, { "/t/A.mov", "/t/B.mov", "/t/C.mov" }, 2 },
        { "no record, B before A", std::nullopt, { "/t/B.mov", "/t/A.mov" }, { "/t/A.mov", "/t/B.mov" }, 2 },
        { "no record, one path", std::nullopt, { "/t/A.mov" }, { "/t/A.mov" }, 1 },
        { "record without paths counts as absent", R"({"schemaVersion":1})", { "/t/A.mov" }, { "/t/A.mov" }, 1 },
        { "oversized record counts as absent",
            R"({"schemaVersion":1,"temporaryRecordingPaths":["/t/Z.mov"],"pad":")" + std::string(1'048'576, 'x') + "\"}", { "/t/A.mov" }, { "/t/A.mov" }, 1 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto envelope = sampleEnvelope(Uuid::random(), testCase.paths);
        auto folder = folderOf(envelope.draftID);
        std::filesystem::create_directories(folder);
        if (testCase.previousRecord)
            writeFile(folder / "protection.json", *testCase.previousRecord);

        // Stopped before the envelope is in place, the record holds the union.
        fileSystem.fail(FileCall::rename, EIO, 1, "draft.json");
        EXPECT_THROW(commit(envelope), PosixError);
        EXPECT_EQ(protectionOf(envelope.draftID), testCase.widened);

        int before = fileSystem.calls(FileCall::rename);
        if (testCase.previousRecord)
            writeFile(folder / "protection.json", *testCase.previousRecord);
        else
            std::filesystem::remove(folder / "protection.json");
        commit(envelope);
        EXPECT_EQ(fileSystem.calls(FileCall::rename) - before, 1 + testCase.protectionWrites);
        EXPECT_EQ(protectionOf(envelope.draftID), testCase.paths);
    }
}

TEST_F(EditDraftStoreTest, InterruptedCommitsKeepBothVersionsProtected)
{
    struct Case {
        const char* name;
        const char* failingRename;
        int skip; // matching renames that go through first
        bool newEnvelopeInPlace;
        std::vector<std::string> protectedPaths;
    };
    std::vector<Case> cases {
        { "stopped writing the image", "screenshot-", 0, false, { "/t/A.mov" } },
        { "stopped writing the widened record", "protection", 0, false, { "/t/A.mov" } },
        { "stopped writing the envelope", "draft.json", 0, false, { "/t/A.mov", "/t/B.mov" } },
        { "stopped narrowing the record", "protection", 1, true, { "/t/A.mov", "/t/B.mov" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto previous = sampleEnvelope(Uuid::random(), { "/t/A.mov" });
        auto previousImage = commit(previous, std::string("old png")).screenshotImageName;
        auto next = sampleEnvelope(previous.draftID, { "/t/B.mov" });
        next.appVersion = "next";
        auto encoded = store.encode(next, std::string("new png"));

        fileSystem.failLater(FileCall::rename, testCase.failingRename, testCase.skip);
        EXPECT_THROW(store.commit(encoded), PosixError);

        auto folder = folderOf(previous.draftID);
        auto listed = store.entry(previous.draftID, folder);
        auto restorable = std::get_if<EditDraftStore::Restorable>(&listed.state);
        ASSERT_TRUE(restorable);
        EXPECT_EQ(restorable->envelope.appVersion, testCase.newEnvelopeInPlace ? "next" : "1.2");
        // The image that the envelope in place names is still there.
        auto image = restorable->envelope.screenshotImageName;
        EXPECT_EQ(image, testCase.newEnvelopeInPlace ? encoded.screenshotImageName : previousImage);
        ASSERT_TRUE(image);
        EXPECT_TRUE(std::filesystem::is_regular_file(folder / *image));

        auto referenced = store.referencedTemporaryRecordingPaths({});
        for (const auto& path : testCase.protectedPaths)
            EXPECT_TRUE(referenced.contains(path)) << path;
        for (const auto& name : namesIn(folder))
            EXPECT_FALSE(name.ends_with(".tmp")) << name;
    }
}

TEST_F(EditDraftStoreTest, AnInterruptedFirstCommitIsIncompleteAndProtects)
{
    auto envelope = sampleEnvelope(Uuid::random(), { "/t/B.mov" });
    fileSystem.failLater(FileCall::rename, "draft.json", 0);
    EXPECT_THROW(commit(envelope), PosixError);
    auto listed = store.entries();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<EditDraftStore::Incomplete>(listed[0].state));
    EXPECT_TRUE(store.referencedTemporaryRecordingPaths({}).contains("/t/B.mov"));
}

TEST_F(EditDraftStoreTest, AtomicWritesFlushTheFileBeforeTheRenameAndTheFolderAfter)
{
    std::filesystem::create_directories(draftsFolder());
    auto target = draftsFolder() / "draft.json";
    fileSystem.log.clear();
    store.writeAtomically("content", target);
    std::vector<FileCall> calls;
    for (const auto& [call, name] : fileSystem.log) {
        if (call == FileCall::sync || call == FileCall::rename || call == FileCall::write)
            calls.push_back(call);
    }
    EXPECT_EQ(calls, (std::vector<FileCall> { FileCall::write, FileCall::sync, FileCall::rename, FileCall::sync }));
    EXPECT_EQ(readFile(target), "content");
    EXPECT_EQ(modeOf(target), 0600);
}

TEST_F(EditDraftStoreTest, AFailedAtomicWriteLeavesTheTargetAndNoTemporary)
{
    std::filesystem::create_directories(draftsFolder());
    auto target = draftsFolder() / "protection.json";
    writeFile(target, "before");
    struct Case {
        const char* name;
        FileCall call;
        std::function<void(const std::function<void()>&)> expectFailure;
    };
    std::vector<Case> cases {
        { "rename fails", FileCall::rename, [](const std::function<void()>& write) {
             try {
                 write();
                 ADD_FAILURE() << "no error";
             } catch (const PosixError& error) {
                 EXPECT_EQ(error.errorNumber(), EXDEV);
             }
         } },
        { "flush fails", FileCall::sync, [](const std::function<void()>& write) { EXPECT_THROW(write(), PosixError); } },
        { "creation fails", FileCall::open, [](const std::function<void()>& write) {
             EXPECT_EQ(test::fileErrorOf(write), FileError::Code::fileWriteUnknown);
         } },
        { "short write", FileCall::write, [](const std::function<void()>& write) {
             EXPECT_EQ(test::fileErrorOf(write), FileError::Code::fileWriteUnknown);
         } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        fileSystem.fail(testCase.call, EXDEV, 1, testCase.call == FileCall::open ? ".tmp" : "");
        testCase.expectFailure([&] { store.writeAtomically("after", target); });
        EXPECT_EQ(readFile(target), "before");
        EXPECT_EQ(namesIn(draftsFolder()), std::set<std::string> { "protection.json" });
    }
}

TEST_F(EditDraftStoreTest, RemoveDeletesEveryFolderOfTheDraft)
{
    auto envelope = sampleEnvelope();
    EXPECT_NO_THROW(store.remove(envelope.draftID)) << "nothing to delete is success";
    commit(envelope);
    auto lowerCase = envelope.draftID.string();
    std::transform(lowerCase.begin(), lowerCase.end(), lowerCase.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::filesystem::create_directories(draftsFolder() / lowerCase);
    writeFile(draftsFolder() / lowerCase / "draft.json", "{}");
    auto other = sampleEnvelope();
    commit(other);

    store.remove(envelope.draftID);
    EXPECT_EQ(namesIn(draftsFolder()), std::set<std::string> { other.draftID.string() });
}

TEST_F(EditDraftStoreTest, ScreenshotImageURLChecksTheNameOnly)
{
    auto envelope = sampleEnvelope();
    struct Case {
        const char* name;
        std::optional<std::string> imageName;
        bool answers;
    };
    std::vector<Case> cases {
        { "valid, no file", "screenshot-ABC.png", true },
        { "slash after the prefix", "screenshot-a/b.png", false },
        { "dots after the prefix", "screenshot-..png", false },
        { "climbing", "screenshot-../../x.png", false },
        { "no prefix", "image-ABC.png", false },
        { "upper-case extension", "screenshot-ABC.PNG", false },
        { "none", std::nullopt, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        envelope.screenshotImageName = testCase.imageName;
        auto url = store.screenshotImageURL(envelope);
        EXPECT_EQ(url.has_value(), testCase.answers);
        if (url) {
            EXPECT_EQ(*url, folderOf(envelope.draftID) / *testCase.imageName);
        }
    }
}

TEST_F(EditDraftStoreTest, EveryChangeRequiresTheLeaseBeforeTouchingAnything)
{
    SharedRecoveryProcessLease idle(storageRoot() / "other", SharedRecoveryProcessLease::sharedLockFilename);
    EditDraftStore guarded(draftsFolder(), EditDraftLimits::production(), &idle, preferences.defaults);
    auto envelope = sampleEnvelope();
    commit(envelope);
    std::string before = readFile(folderOf(envelope.draftID) / "draft.json");
    writeFile(folderOf(envelope.draftID) / ".draft.json.X.tmp", "partial");
    auto encoded = guarded.encode(sampleEnvelope(), std::nullopt);
    std::vector<std::pair<const char*, std::function<void()>>> changes {
        { "commit", [&] { guarded.commit(encoded); } },
        { "remove", [&] { guarded.remove(envelope.draftID); } },
        { "quarantine", [&] { guarded.quarantineCorruptDrafts(test::instantAt(1'800'000'000), {}); } },
        { "prune", [&] { guarded.prune(test::instantAt(1'800'000'000'0), {}); } },
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        EXPECT_THROW(change(), SharedRecoveryProcessLease::LeaseError);
        EXPECT_EQ(namesIn(draftsFolder()), std::set<std::string> { envelope.draftID.string() });
        EXPECT_EQ(readFile(folderOf(envelope.draftID) / "draft.json"), before);
        EXPECT_TRUE(std::filesystem::exists(folderOf(envelope.draftID) / ".draft.json.X.tmp"));
    }
}

}
