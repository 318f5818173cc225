#include "app/editor/windows/EditorWindowStore.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/export/EditorExports.h"
#include "app/editor/windows/tests/EditorWindowStoreFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kestrovane::EditorWindowStoreQueriesTests {

using namespace kestrovane::test;

// Two editor windows over the real store and scripted windows: a package and a temporary recording.
struct QueriesFixture : WindowStoreFixture {
    Url packageURL = WindowStoreFixture::package("Demo.kestrovane");
    Uuid packageSession;
    Uuid recordingSession;
    Url recording;

    QueriesFixture()
    {
        auto document = this->document();
        packageSession = *open(document, packageURL);
        const auto project = recordingProject("Recording_1.mov");
        recording = project.sourceVideoURL;
        EXPECT_EQ(store.show(project, state()), EditorWindowStoring::ShowOutcome::shown);
        executor.runUntilIdle();
        recordingSession = *store.sessionIDForSourceVideoURL(recording);
    }

    EditorViewModel& editor(std::size_t index) { return *factory->made[index].request.model; }
};

TEST(EditorWindowStoreQueries, LookupsResolveLinksAndDotSegmentsOnBothSides)
{
    QueriesFixture fixture;
    std::filesystem::create_directory_symlink(fixture.recordings, fixture.folder / "Linked");
    const auto folder = fixture.folder.path().string();
    struct Case {
        const char* name;
        std::string spelling;
    };
    const Case cases[] = {
        { "as stored", *fixture.recording.localFilePath() },
        { "through a link", folder + "/Linked/Recording_1.mov" },
        { "with . and ..", folder + "/Recordings/./../Recordings/Recording_1.mov" },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const Url url = Url::fileUrl(entry.spelling);
        EXPECT_EQ(fixture.store.sessionIDForSourceVideoURL(url), fixture.recordingSession);
        EXPECT_EQ(fixture.store.editorViewModel(url).get(), &fixture.editor(1));
        EXPECT_TRUE(fixture.store.isSourceVideoURLInUse(url));
        EXPECT_TRUE(fixture.store.holdsEditor(url, fixture.packageSession));
        EXPECT_FALSE(fixture.store.holdsEditor(url, fixture.recordingSession)) << "only the excluded session reads it";
    }
    EXPECT_FALSE(fixture.store.isSourceVideoURLInUse(fixture.editor(0).project->sourceVideoURL)) << "not a temporary source";
    EXPECT_EQ(fixture.store.sessionID(Url::fileUrl(folder + "/./Demo.kestrovane")), fixture.packageSession);
}

TEST(EditorWindowStoreQueries, MinimisedAndRetiredEditorsAnswerAsTheirRowsSay)
{
    QueriesFixture fixture;
    fixture.windows->windowsFrontToBack();
    for (auto& made : fixture.factory->made)
        made.window->miniaturized = true;
    EXPECT_FALSE(fixture.store.frontmostVisibleEditorWindow());
    EXPECT_TRUE(fixture.store.frontmostEditorViewModel()) << "a live model still answers";

    auto& editor = fixture.editor(0);
    const auto lease = *editor.exports().videoExportOwnership().begin(VideoExportOwner::exportSheet(fixture.packageSession));
    EXPECT_TRUE(fixture.store.closeEditor(fixture.packageSession));

    EXPECT_FALSE(fixture.store.editorViewModel(fixture.packageSession));
    EXPECT_EQ(fixture.store.exportJobViewModel(fixture.packageSession).get(), &editor);
    EXPECT_FALSE(fixture.store.automationOpenedFileURL(fixture.packageSession));
    EXPECT_FALSE(fixture.store.sessionID(fixture.packageURL));
    EXPECT_EQ(fixture.store.frontmostEditorViewModel().get(), &fixture.editor(1));
    editor.exports().videoExportOwnership().release(lease);
}

TEST(EditorWindowStoreQueries, OnlyLeasesInsideTheTemporaryFolderCountAsOpenTemporaryRecordings)
{
    QueriesFixture fixture;
    const auto recordings = fixture.recordings.string();
    struct Case {
        const char* name;
        std::optional<std::filesystem::path> folder;
        bool listed;
    };
    const Case cases[] = {
        { "the recordings folder", recordings, true },
        { "the folder spelled with a trailing dot segment", recordings + "/.", true },
        { "a sibling whose name starts like it", recordings.substr(0, recordings.size() - 1), false },
        { "a folder that cannot be told", std::nullopt, false },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        fixture.store.setTemporaryRecordingsFolder([&] { return entry.folder; });
        const auto urls = fixture.store.openEditorTemporaryRecordingURLs();
        EXPECT_EQ(urls, entry.listed ? std::vector<Url> { *fixture.store.controller(fixture.recordingSession)->sourceOwnership.temporarySourceLeaseURL } : std::vector<Url> {});
    }
}

TEST(EditorWindowStoreQueries, FurtherInputsInsideTheOpenPackageAddNoLease)
{
    QueriesFixture fixture;
    const auto held = fixture.store.controller(fixture.packageSession)->inputProtectionLeases;
    const auto inside = fixture.folder.write("Demo.kestrovane/Backgrounds/sky.png", "png");
    const auto outside = fixture.folder.write("sky.png", "png");

    EXPECT_TRUE(fixture.store.protectAdditionalInputURLs(fixture.packageSession, { Url::fileUrl(inside.string()), Url {} }));
    EXPECT_EQ(fixture.store.controller(fixture.packageSession)->inputProtectionLeases, held);

    EXPECT_TRUE(fixture.store.protectAdditionalInputURLs(fixture.packageSession, { Url::fileUrl(outside.string()) }));
    EXPECT_TRUE(fixture.store.protectAdditionalInputURLs(fixture.packageSession, { Url::fileUrl((fixture.folder / "." / "sky.png").string()) }));
    const auto& now = fixture.store.controller(fixture.packageSession)->inputProtectionLeases;
    ASSERT_EQ(now.size(), held.size() + 1);
    EXPECT_EQ(now.back().canonicalPath, EditorWindowStore::inputProtectionKey(Url::fileUrl(outside.string())));
}

TEST(EditorWindowStoreQueries, ASavedTemporarySourceIsGivenBackOnceAndTheWindowFollowsASaveAs)
{
    QueriesFixture fixture;
    std::vector<LogRecord> records;
    ScopedLogCapture capture([&](const LogRecord& record) { records.push_back(record); });

    EXPECT_TRUE(fixture.store.releaseTemporarySourceLeaseAfterSave(fixture.recordingSession, fixture.recording));
    EXPECT_FALSE(fixture.store.releaseTemporarySourceLeaseAfterSave(fixture.recordingSession, fixture.recording));
    EXPECT_TRUE(records.empty());
    EXPECT_FALSE(fixture.store.isSourceVideoURLInUse(fixture.recording));
    EXPECT_EQ(fixture.holds(fixture.recording), 0);
    EXPECT_FALSE(fixture.ledgerProtects(fixture.recording));

    const auto saved = fixture.package("Renamed.kestrovane");
    const auto queue = fixture.store.controller(fixture.recordingSession)->projectSaveQueueID;
    auto installed = *ExportOutputPathRegistry::shared().withState([&](auto& state) {
        return state.protectInputs({ { saved, true, queue, ExportOutputPathRegistry::ProtectedInputSpec::Role::projectBundle } }, std::nullopt);
    });
    fixture.store.adoptSavedBundle(fixture.recordingSession, queue, installed, saved, fixture.recording);

    EXPECT_EQ(fixture.store.sessionID(saved), fixture.recordingSession);
    const auto request = EditorWindowStore::matchingRequest(*fixture.editor(1).project, saved);
    const auto existing = fixture.store.existingController(request);
    ASSERT_TRUE(existing);
    EXPECT_EQ(existing->sessionID, fixture.recordingSession);
}

}
