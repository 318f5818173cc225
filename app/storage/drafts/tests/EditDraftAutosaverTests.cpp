#include "app/storage/drafts/EditDraftAutosaver.h"
#include "app/storage/drafts/EditDraftAutosaveSource.h"
#include "app/storage/drafts/EditDraftTimer.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/storage/package/ProjectBundleSaveDestination.h"
#include "app/storage/tests/RecoveryStorageFixture.h"
#include "app/storage/tests/EditDraftTestSupport.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/log/Log.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <QImage>
#include <deque>
#include <sys/stat.h>

namespace kestrovane::editDraftAutosaverTests {
namespace {

using Snapshot = ProjectBundleIO::SaveDestinationSnapshot;

constexpr std::string_view temporaryFolder = "/recordings/Temporary/";

// An editor as the autosaver sees it.
class TestEditor final : public EditDraftAutosaveSource {
public:
    Uuid session = Uuid::random();
    bool unsaved = false;
    std::uint64_t generation = 0;
    std::int64_t saves = 0;
    std::optional<QImage> still;
    test::TemporaryPreferences preferences;
    Project project { Url::fileUrl("/recordings/source.mov"), 12.0, *preferences.defaults };
    EditorStateSnapshot editorState;

    Uuid editDraftSessionID() const override { return session; }
    bool editDraftHasUnsavedEdits() const override { return unsaved; }
    std::uint64_t editDraftDirtyGeneration() const override { return generation; }
    std::int64_t editDraftProjectSaveActivityCount() const override { return saves; }
    std::optional<QImage> editDraftEditedStill() const override { return still; }
    ProjectDocument captureDocumentSnapshot() const override { return ProjectDocument::forSaving(project, editorState); }
};

QImage stillOfColour(QRgb colour)
{
    QImage image(8, 6, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

class EditDraftAutosaverTest : public ::testing::Test {
protected:
    test::TemporaryDirectory root;
    ManualClock clock { std::chrono::time_point_cast<std::chrono::seconds>(Iso8601::now()) };
    MainExecutor executor { clock };
    std::deque<std::function<void()>> background;
    bool storageReady = true;
    bool hasStore = true;
    SharedRecoveryProcessLease* lease = nullptr;
    std::function<void()> onClockRead;
    EditDraftLimits limits = EditDraftLimits::production();
    std::vector<std::vector<std::string>> releases;
    std::function<std::optional<Snapshot>(const Url&, const EditDraftOpenedBundleStamp&)> openedBundleVersion
        = [](const Url&, const EditDraftOpenedBundleStamp&) { return std::optional<Snapshot> {}; };
    int storesMade = 0;
    std::vector<LogRecord> logLines;
    ScopedLogCapture capture { [this](const LogRecord& line) { logLines.push_back(line); } };
    std::vector<Uuid> sessions;
    test::TemporaryPreferences preferences;

    std::shared_ptr<TestEditor> editor = std::make_shared<TestEditor>();
    std::shared_ptr<EditDraftAutosaver> autosaver;

    void SetUp() override { autosaver = attached(editor); }

    void TearDown() override
    {
        for (const auto& session : sessions)
            EditDraftAutosaver::discard(session, environment());
    }

    EditDraftStore store() const { return EditDraftStore(root / "Drafts", limits, lease, preferences.defaults); }

    // How the editor's drafts are stored; none for an editor that keeps no drafts.
    std::function<EditDraftStore()> makeStore()
    {
        if (!hasStore)
            return {};
        return [this] {
            ++storesMade;
            return store();
        };
    }

    EditDraftAutosaver::Environment environment()
    {
        return {
            [this] {
                if (onClockRead)
                    onClockRead();
                return clock.wallNow();
            },
            [this](double delay, std::function<void()> action) { return EditDraftTimer::after(executor, delay, std::move(action)); },
            [this] { return storageReady; },
            makeStore(),
            [](const Url& url) { return url.standardizedPath().starts_with(temporaryFolder); },
            [this](std::vector<std::string> paths) { releases.push_back(std::move(paths)); },
            [this](const Url& url, const EditDraftOpenedBundleStamp& stamp) { return openedBundleVersion(url, stamp); },
        };
    }

    std::shared_ptr<EditDraftAutosaver> attached(const std::shared_ptr<TestEditor>& source)
    {
        auto created = EditDraftAutosaver::create(environment(), { &executor, [this](std::function<void()> task) { background.push_back(std::move(task)); } });
        created->attach(source);
        sessions.push_back(source->session);
        return created;
    }

    void edit(TestEditor& target, EditDraftAutosaver& saver)
    {
        target.unsaved = true;
        ++target.generation;
        saver.noteChange();
    }
    void edit() { edit(*editor, *autosaver); }

    // Moves time on and runs what falls due on the main thread; writes stay pending in the background.
    void advance(double seconds)
    {
        clock.advance(seconds);
        executor.runUntilIdle();
    }

    // Runs one pending background task and the main-thread work it posts.
    void finishOneBackgroundTask()
    {
        ASSERT_FALSE(background.empty());
        auto task = std::move(background.front());
        background.pop_front();
        task();
        executor.runUntilIdle();
    }

    void finishBackground()
    {
        while (!background.empty())
            finishOneBackgroundTask();
    }

    std::filesystem::path draftFolder(const Uuid& draftID) const { return root / "Drafts" / draftID.string(); }

    std::optional<EditDraftEnvelope> draftOnDisk(const Uuid& draftID) const
    {
        auto file = draftFolder(draftID) / "draft.json";
        if (!std::filesystem::exists(file))
            return std::nullopt;
        return EditDraftEnvelope::decode(test::readFile(file), *preferences.defaults);
    }

    Iso8601::Instant secondsFromNow(double seconds) const
    {
        return clock.wallNow() + std::chrono::microseconds(static_cast<std::int64_t>(seconds * 1e6));
    }

    std::vector<std::string> messages(LogLevel level) const
    {
        std::vector<std::string> found;
        for (const auto& line : logLines) {
            if (line.level == level && line.category == "EditDraft")
                found.push_back(line.message);
        }
        return found;
    }
};

TEST_F(EditDraftAutosaverTest, ASingleEditIsWrittenThreeSecondsLater)
{
    auto editedAt = clock.wallNow();
    edit();
    advance(2);
    EXPECT_TRUE(background.empty());
    advance(1);
    ASSERT_EQ(background.size(), 1u);
    finishBackground();

    auto draft = draftOnDisk(autosaver->draftID());
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->writtenAt, editedAt + std::chrono::seconds(3));
    EXPECT_EQ(draft->sessionID, editor->session);
    EXPECT_EQ(draft->document.project.id, editor->project.id);
}

TEST_F(EditDraftAutosaverTest, SteadyEditsAreWrittenFifteenSecondsAfterTheFirst)
{
    for (int second = 0; second < 14; ++second) {
        edit();
        advance(1);
    }
    EXPECT_TRUE(background.empty());
    edit();
    advance(1);
    EXPECT_EQ(background.size(), 1u);
}

TEST_F(EditDraftAutosaverTest, ALaterTargetKeepsTheArmedTimerWhichArmsAgainWhenItFiresEarly)
{
    auto start = clock.wallNow();
    edit();
    EXPECT_EQ(autosaver->timerFireAt(), start + std::chrono::seconds(3));
    advance(2);
    edit();
    EXPECT_EQ(autosaver->timerFireAt(), start + std::chrono::seconds(3));

    advance(1);
    EXPECT_TRUE(background.empty());
    EXPECT_EQ(autosaver->timerFireAt(), start + std::chrono::seconds(5));
    advance(2);
    EXPECT_EQ(background.size(), 1u);
}

TEST_F(EditDraftAutosaverTest, ATimerFiringDuringAWriteWaitsForItThenWritesTheNewerEditsAtOnce)
{
    edit();
    advance(3);
    ASSERT_EQ(background.size(), 1u);
    auto firstName = editor->project.name;
    editor->project.name = "Newer";
    edit();
    advance(3);
    EXPECT_EQ(background.size(), 1u);
    EXPECT_FALSE(autosaver->timerFireAt());

    finishOneBackgroundTask();
    ASSERT_EQ(background.size(), 1u);
    EXPECT_EQ(draftOnDisk(autosaver->draftID())->document.project.name, firstName);
    finishOneBackgroundTask();
    EXPECT_EQ(draftOnDisk(autosaver->draftID())->document.project.name, "Newer");
}

TEST_F(EditDraftAutosaverTest, TooLargeDraftsBackOffAndAWrittenDraftResetsTheDelay)
{
    limits.maximumDraftBytes = 200'000;
    auto small = editor->project.name;
    editor->project.name = std::string(300'000, 'x');
    std::vector<double> delays;
    auto tooLargeOnce = [&] {
        edit();
        if (auto fireAt = autosaver->timerFireAt())
            advance(std::chrono::duration<double>(*fireAt - clock.wallNow()).count());
        finishBackground();
        ASSERT_TRUE(autosaver->retryNotBefore());
        delays.push_back(std::chrono::duration<double>(*autosaver->retryNotBefore() - clock.wallNow()).count());
    };
    for (int attempt = 0; attempt < 3; ++attempt)
        tooLargeOnce();
    EXPECT_EQ(delays, (std::vector<double> { 60, 120, 240 }));
    EXPECT_FALSE(draftOnDisk(autosaver->draftID()));
    auto notices = messages(LogLevel::notice);
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_TRUE(notices[0].starts_with("Skipped an edit draft of "));
    EXPECT_TRUE(notices[2].ends_with(" bytes, above the size limit; next try in 240 s"));

    editor->project.name = small;
    edit();
    advance(240);
    finishBackground();
    EXPECT_TRUE(draftOnDisk(autosaver->draftID()));

    editor->project.name = std::string(300'000, 'y');
    delays.clear();
    tooLargeOnce();
    EXPECT_EQ(delays, std::vector<double> { 60 });
}

TEST_F(EditDraftAutosaverTest, ASaveOfTheLatestEditRemovesTheDraftAndCancelsTheTimer)
{
    edit();
    advance(3);
    finishBackground();
    ASSERT_TRUE(draftOnDisk(autosaver->draftID()));

    edit();
    ASSERT_TRUE(autosaver->timerFireAt());
    autosaver->noteSaved(Url::fileUrl("/projects/Demo.kestrovane"), std::nullopt, editor->generation, editor->generation);
    EXPECT_FALSE(std::filesystem::exists(draftFolder(autosaver->draftID())));
    EXPECT_FALSE(autosaver->timerFireAt());
    advance(60);
    EXPECT_TRUE(background.empty());
    EXPECT_EQ(autosaver->origin()->filePath, "/projects/Demo.kestrovane");
}

TEST_F(EditDraftAutosaverTest, ASaveOfAnOlderSnapshotSchedulesADraftOfTheNewerState)
{
    edit();
    auto saved = editor->generation;
    edit();
    autosaver->noteSaved(Url::fileUrl("/projects/Demo.kestrovane"), std::nullopt, saved, editor->generation);
    advance(3);
    finishBackground();
    auto draft = draftOnDisk(autosaver->draftID());
    ASSERT_TRUE(draft);
    ASSERT_TRUE(draft->origin);
    EXPECT_EQ(draft->origin->filePath, "/projects/Demo.kestrovane");
}

TEST_F(EditDraftAutosaverTest, AWriteOlderThanACompletedSaveIsSupersededAndLeavesTheDiskAlone)
{
    edit();
    advance(3);
    ASSERT_EQ(background.size(), 1u);
    autosaver->noteSaved(Url::fileUrl("/projects/Demo.kestrovane"), std::nullopt, editor->generation, editor->generation);
    finishBackground();
    EXPECT_FALSE(std::filesystem::exists(draftFolder(autosaver->draftID())));
    EXPECT_TRUE(messages(LogLevel::error).empty());
}

TEST_F(EditDraftAutosaverTest, ABusySaveOrAStorageNotReadyRetriesEveryThreeSeconds)
{
    struct Case {
        std::string name;
        std::function<void(bool busy)> set;
    };
    std::vector<Case> cases {
        { "save running", [&](bool busy) { editor->saves = busy ? 1 : 0; } },
        { "storage not ready", [&](bool busy) { storageReady = !busy; } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        testCase.set(true);
        edit();
        advance(3);
        EXPECT_TRUE(background.empty());
        EXPECT_EQ(autosaver->timerFireAt(), secondsFromNow(3));
        advance(3);
        EXPECT_TRUE(background.empty());
        EXPECT_EQ(autosaver->timerFireAt(), secondsFromNow(3));
        testCase.set(false);
        advance(3);
        EXPECT_EQ(background.size(), 1u);
        finishBackground();
        EXPECT_TRUE(messages(LogLevel::error).empty());
    }
}

TEST_F(EditDraftAutosaverTest, AClosedWindowWhoseAutosaverIsGoneRemovesTheDraftOnlyWhenStorageIsReady)
{
    for (bool ready : { false, true }) {
        SCOPED_TRACE(ready);
        auto other = std::make_shared<TestEditor>();
        auto saver = attached(other);
        edit(*other, *saver);
        advance(3);
        finishBackground();
        auto draftID = saver->draftID();
        ASSERT_TRUE(draftOnDisk(draftID));
        saver.reset();
        EXPECT_FALSE(EditDraftAutosaver::liveDraftIDs().contains(draftID));

        storageReady = ready;
        EditDraftAutosaver::discard(other->session, environment());
        EXPECT_EQ(std::filesystem::exists(draftFolder(draftID)), !ready);
        storageReady = true;
    }
}

TEST_F(EditDraftAutosaverTest, ARestoredDraftKeepsItsFolderAndReleasesTheRecordingsItNoLongerUses)
{
    std::string prefix(temporaryFolder);
    auto restored = test::sampleEnvelope(Uuid::random(), { prefix + "b.mov", prefix + "a.mov", prefix + "c.mov" });
    store().commit(store().encode(restored, std::nullopt));
    autosaver->noteRestored(restored);
    EXPECT_TRUE(EditDraftAutosaver::liveDraftIDs().contains(restored.draftID));

    editor->project.sourceVideoURL = Url::fileUrl(prefix + "c.mov");
    edit();
    advance(3);
    finishBackground();

    EXPECT_EQ(autosaver->draftID(), restored.draftID);
    auto draft = draftOnDisk(restored.draftID);
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->temporaryRecordingPaths(), std::vector<std::string> { prefix + "c.mov" });
    EXPECT_EQ(releases, (std::vector<std::vector<std::string>> { { prefix + "a.mov", prefix + "b.mov" } }));
}

TEST_F(EditDraftAutosaverTest, AnUnchangedStillIsEncodedOnce)
{
    editor->project.mediaKind = MediaKind::screenshot;
    editor->editorState.screenshotImageModified = true;
    editor->still = stillOfColour(qRgba(20, 40, 60, 255));
    edit();
    advance(3);
    finishBackground();
    auto first = draftOnDisk(autosaver->draftID())->screenshotImageName;
    ASSERT_TRUE(first);

    edit();
    advance(3);
    finishBackground();
    EXPECT_EQ(draftOnDisk(autosaver->draftID())->screenshotImageName, first);

    editor->still = stillOfColour(qRgba(20, 40, 61, 255));
    edit();
    advance(3);
    finishBackground();
    auto changed = draftOnDisk(autosaver->draftID())->screenshotImageName;
    ASSERT_TRUE(changed);
    EXPECT_NE(changed, first);
    EXPECT_TRUE(std::filesystem::exists(draftFolder(autosaver->draftID()) / *changed));
    EXPECT_FALSE(std::filesystem::exists(draftFolder(autosaver->draftID()) / *first));
}

TEST_F(EditDraftAutosaverTest, AFailedWriteEncodesTheStillAgainNextTime)
{
    editor->project.mediaKind = MediaKind::screenshot;
    editor->editorState.screenshotImageModified = true;
    editor->still = stillOfColour(qRgba(200, 40, 60, 255));
    edit();
    advance(3);
    finishBackground();
    ASSERT_TRUE(draftOnDisk(autosaver->draftID()));

    std::filesystem::remove_all(draftFolder(autosaver->draftID()));
    edit();
    advance(3);
    finishBackground();
    EXPECT_EQ(messages(LogLevel::error), std::vector<std::string> { "Could not write an edit draft" });

    edit();
    advance(3);
    finishBackground();
    auto draft = draftOnDisk(autosaver->draftID());
    ASSERT_TRUE(draft);
    ASSERT_TRUE(draft->screenshotImageName);
    EXPECT_TRUE(std::filesystem::exists(draftFolder(autosaver->draftID()) / *draft->screenshotImageName));
}

TEST_F(EditDraftAutosaverTest, AnEditorAttachedDuringAnotherEditorsFirstWriteKeepsItsDraft)
{
    auto old = [&] {
        auto envelope = test::sampleEnvelope(Uuid::random());
        envelope.writtenAt = clock.wallNow() - std::chrono::hours(24 * 40);
        store().commit(store().encode(envelope, std::nullopt));
        return envelope;
    };
    auto orphan = old();
    auto adopted = old();

    edit();
    advance(3);
    ASSERT_EQ(background.size(), 1u); // the request is built without the later editor

    auto later = std::make_shared<TestEditor>();
    auto laterSaver = attached(later);
    laterSaver->noteRestored(adopted);
    finishBackground();

    EXPECT_TRUE(draftOnDisk(autosaver->draftID()));
    EXPECT_FALSE(std::filesystem::exists(draftFolder(orphan.draftID))); // the prune ran
    EXPECT_TRUE(std::filesystem::exists(draftFolder(adopted.draftID)));
}

// The autosaver's store checks a real lease on recovery storage of its own.
class EditDraftAutosaverLeaseTest : public EditDraftAutosaverTest {
protected:
    test::JournalFixture storage;

    EditDraftAutosaverLeaseTest() { lease = &storage.lease; }
};

TEST_F(EditDraftAutosaverLeaseTest, APruneFailingAfterAWrittenDraftIsLoggedAndKeepsTheDraft)
{
    auto orphan = test::sampleEnvelope(Uuid::random());
    orphan.writtenAt = clock.wallNow() - std::chrono::hours(24 * 40);
    store().commit(store().encode(orphan, std::nullopt));

    edit();
    advance(3);
    ASSERT_EQ(background.size(), 1u);
    // The background write reads the clock between its commit and its prune: the lease's lock file
    // loses its private mode there, so the lease refuses the prune.
    auto lockFile = storage.storageRoot() / SharedRecoveryProcessLease::sharedLockFilename;
    onClockRead = [&] { ::chmod(lockFile.c_str(), 0640); };
    finishBackground();
    onClockRead = nullptr;

    EXPECT_TRUE(draftOnDisk(autosaver->draftID()));
    EXPECT_TRUE(std::filesystem::exists(draftFolder(orphan.draftID)));
    EXPECT_EQ(messages(LogLevel::error), std::vector<std::string> { "Could not prune edit drafts" });
}

TEST_F(EditDraftAutosaverTest, DiscardingDuringAWriteLeavesNoDraft)
{
    edit();
    advance(3);
    finishBackground();
    edit();
    advance(3);
    ASSERT_EQ(background.size(), 1u);

    autosaver->discard();
    EXPECT_FALSE(std::filesystem::exists(draftFolder(autosaver->draftID())));
    finishBackground();
    EXPECT_FALSE(std::filesystem::exists(draftFolder(autosaver->draftID())));
    EXPECT_FALSE(EditDraftAutosaver::liveDraftIDs().contains(autosaver->draftID()));
    edit();
    advance(10);
    EXPECT_TRUE(background.empty());
}

TEST_F(EditDraftAutosaverTest, AnInertAutosaverTouchesNothing)
{
    hasStore = false;
    auto other = std::make_shared<TestEditor>();
    auto saver = attached(other);
    ASSERT_TRUE(saver->isInert());
    edit(*other, *saver);
    EXPECT_FALSE(saver->timerFireAt());
    advance(30);
    saver->noteRestored(test::sampleEnvelope());
    saver->discard();
    EXPECT_TRUE(background.empty());
    EXPECT_EQ(storesMade, 0);
    EXPECT_FALSE(EditDraftAutosaver::liveDraftIDs().contains(saver->draftID()));
}

TEST_F(EditDraftAutosaverTest, TheMediaListFollowsTheProjectsReferences)
{
    std::string prefix(temporaryFolder);
    editor->project.sourceVideoURL = Url::fileUrl(prefix + "./Recording_1.mov");
    editor->project.look.canvasCustomBackgroundURLs = { Url::fileUrl("/pictures/sky.png"), Url::fileUrl("/pictures/sea.png") };
    edit();
    advance(3);
    finishBackground();
    std::vector<EditDraftEnvelope::Media> video {
        { "sourceVideo", prefix + "Recording_1.mov", true },
        { "customBackground", "/pictures/sky.png", false },
        { "customBackground", "/pictures/sea.png", false },
    };
    EXPECT_EQ(draftOnDisk(autosaver->draftID())->media, video);

    editor->project.mediaKind = MediaKind::screenshot;
    editor->project.sourceImageURL.reset();
    editor->project.sourceVideoURL = Url::fileUrl("/pictures/shot.png");
    editor->project.look.canvasCustomBackgroundURLs.clear();
    edit();
    advance(3);
    finishBackground();
    std::vector<EditDraftEnvelope::Media> screenshot { { "sourceImage", "/pictures/shot.png", false } };
    EXPECT_EQ(draftOnDisk(autosaver->draftID())->media, screenshot);
}

TEST_F(EditDraftAutosaverTest, AnOpenedPackagesOriginIsUpgradedUnlessReplacedMeanwhile)
{
    Snapshot snapshot { { 1, 2 }, ProjectBundleIO::FileIdentity { 3, 4 }, StoredBytes(32, 9) };
    std::vector<Url> asked;
    openedBundleVersion = [&](const Url& url, const EditDraftOpenedBundleStamp&) {
        asked.push_back(url);
        return std::optional(snapshot);
    };
    ProjectDocument::OpenedVersion opened { Url::fileUrl("/projects/./Demo.kestrovane"), {} };

    autosaver->noteOpened(opened);
    ASSERT_TRUE(autosaver->origin());
    EXPECT_EQ(*autosaver->origin(), EditDraftEnvelope::Origin { "/projects/Demo.kestrovane" });
    finishBackground();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(autosaver->origin()->baseFingerprint, StoredBytes(32, 9));
    EXPECT_EQ(autosaver->origin()->inode, 4u);

    autosaver->noteOpened(opened);
    autosaver->noteSaved(Url::fileUrl("/projects/Saved.kestrovane"), std::nullopt, 0, 0);
    finishBackground();
    EXPECT_EQ(*autosaver->origin(), EditDraftEnvelope::Origin { "/projects/Saved.kestrovane" });

    autosaver->noteOpened(std::nullopt);
    EXPECT_EQ(autosaver->origin()->filePath, "/projects/Saved.kestrovane");
}

TEST_F(EditDraftAutosaverTest, TheLiveListForgetsDiscardedSessionsAndIgnoresUnknownOnes)
{
    EXPECT_TRUE(EditDraftAutosaver::liveDraftIDs().contains(autosaver->draftID()));
    EditDraftAutosaver::discard(Uuid::random(), environment());
    EXPECT_TRUE(EditDraftAutosaver::liveDraftIDs().contains(autosaver->draftID()));

    EditDraftAutosaver::discard(editor->session, environment());
    EXPECT_TRUE(autosaver->isDiscarded());
    EXPECT_FALSE(EditDraftAutosaver::liveDraftIDs().contains(autosaver->draftID()));
}

}
}
