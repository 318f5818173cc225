#include "app/editor/EditorWindowStore.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "app/recovery/RecordingRecoveryOwnershipLedger.h"
#include "app/recovery/RecordingRescueStore.h"
#include "app/recovery/TemporaryRecordingOwnershipRegistry.h"
#include "app/state/tests/AppStateTestSupport.h"
#include "app/state/windows/tests/ScriptedWindowSystem.h"
#include "app/storage/drafts/EditDraftEnvelope.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/fs/PathResolution.h"
#include "platform/log/Log.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kestrovane::EditorWindowStoreOpeningTests {

using namespace kestrovane::test;

// Makes scripted windows as the real factory makes toolkit ones: the window owns the model, and its
// root view registers the model with the store at once, as a view does when shown.
class RecordingFactory final : public EditorWindowFactory {
public:
    explicit RecordingFactory(ScriptedWindowSystem& system) : m_system(system) { }

    struct Made {
        EditorWindowFactory::Window request;
        Delegate delegate;
        std::shared_ptr<ScriptedWindowSystem::Window> window;
    };
    std::vector<Made> made;
    bool fails = false;

    std::shared_ptr<AppWindow> makeWindow(Window request, AppState&, Delegate delegate) override
    {
        if (fails)
            return nullptr;
        auto window = m_system.add(request.identifier);
        window->windowFrame = request.contentRect;
        window->onScreen = m_system.mainScreen();
        request.store.registerEditorViewModel(request.model, request.sessionID);
        made.push_back({ std::move(request), std::move(delegate), window });
        return window;
    }

    // The window closes as the toolkit closes it, telling its delegate.
    void close(std::size_t index)
    {
        made[index].window->close();
        made[index].delegate.willClose();
    }

private:
    ScriptedWindowSystem& m_system;
};

struct StoreFixture : EditorSurroundings {
    TemporaryDirectory folder;
    std::filesystem::path recordings = folder / "Recordings";
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(folder / "defaults.json");
    RecordingRecoveryOwnershipLedger ledger { folder / "RecordingRecoveryOwnership.json", defaults, nullptr };
    std::shared_ptr<ScriptedWindowSystem> windows = std::make_shared<ScriptedWindowSystem>();
    std::shared_ptr<RecordingFactory> factory = std::make_shared<RecordingFactory>(*windows);
    EditorWindowStore store { std::make_shared<RecordingRescueStore>(ledger) };
    // The state the show operations hand through to the editor view.
    AppStateFixture surroundings;
    int warmUps = 0;

    StoreFixture()
    {
        std::filesystem::create_directories(recordings);
        windows->displays = { DisplayScreen { 1, { 0, 0, 1600, 1000 }, { 0, 40, 1600, 960 }, 1 } };
        store.setWindowing(windows, factory);
        store.setWarmUpEditorMasterAssets([this] { ++warmUps; });
        store.setTemporaryRecordingTest([this](const std::filesystem::path& path) { return isSameOrDescendant(path.string(), symlinkResolvedFilePath(recordings.string())) && path != symlinkResolvedFilePath(recordings.string()); });
        store.setMakeEditorModel([this](Project project, const Uuid& queue, const Uuid& session, bool corners, bool bootstrap, bool saved) {
            auto editorServices = services();
            editorServices.windowStore = &store;
            return EditorViewModel::make(std::move(project), queue, session, corners, bootstrap, saved, editorServices);
        });
    }

    ~StoreFixture()
    {
        for (const auto& sessionID : store.registeredSessionIDs())
            store.closeEditor(sessionID);
    }

    AppState& state() { return *surroundings.state; }

    Project recordingProject(const std::string& name = "Recording_1.mov")
    {
        Project project = makeProject(*preferences.defaults);
        project.sourceVideoURL = Url::fileUrl(folder.write("Recordings/" + name, "movie").string());
        return project;
    }

    Url package(const std::string& name)
    {
        std::filesystem::create_directories(folder / name);
        return Url::fileUrl((folder / name).string());
    }

    ProjectDocument document(MediaKind kind = MediaKind::video)
    {
        Project project = makeProject(*preferences.defaults);
        project.mediaKind = kind;
        project.sourceVideoURL = Url::fileUrl(folder.write("Imported.mov", "movie").string());
        return ProjectDocument::forSaving(std::move(project), EditorStateSnapshot {});
    }

    std::optional<Uuid> open(const ProjectDocument& document, const Url& fileURL)
    {
        const auto request = EditorWindowStore::matchingRequest(document.project, fileURL);
        if (!store.prepareRetiredEditorsForReopen(request))
            return std::nullopt;
        if (auto existing = store.existingController(request))
            return existing->sessionID;
        return store.openEditor(document, fileURL, request, state());
    }

    std::int64_t holds(const Url& url) { return TemporaryRecordingOwnershipRegistry::ownerCount(*url.localFilePath()); }
    bool ledgerProtects(const Url& url)
    {
        const auto pending = ledger.pendingUnsavedEditorSourceURLs();
        const auto wanted = symlinkResolvedFilePath(*url.localFilePath());
        return std::any_of(pending.begin(), pending.end(), [&](const auto& path) { return path == wanted; });
    }
    bool isProtected(const Url& url)
    {
        return ExportOutputPathRegistry::shared().withState([&](auto& state) { return state.isProtectedInput(url); });
    }
};

std::vector<LogRecord> storeLines(const std::vector<LogRecord>& lines)
{
    std::vector<LogRecord> found;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(found), [](const auto& line) { return line.category == "EditorWindowStore"; });
    return found;
}

TEST(EditorWindowStoreOpening, ShowingTheSameRecordingTwiceBringsItsWindowForwardWithoutNewHolds)
{
    StoreFixture fixture;
    const auto project = fixture.recordingProject();

    ASSERT_EQ(fixture.store.show(project, fixture.state()), EditorWindowStoring::ShowOutcome::shown);
    ASSERT_EQ(fixture.factory->made.size(), 1u);
    const auto& made = fixture.factory->made[0];
    EXPECT_EQ(made.request.sessionID, project.id);
    const auto leases = fixture.store.controller(project.id)->inputProtectionLeases;
    EXPECT_EQ(fixture.holds(project.sourceVideoURL), 1);
    EXPECT_TRUE(fixture.ledgerProtects(project.sourceVideoURL));

    fixture.factory->made[0].window->miniaturized = true;
    EXPECT_EQ(fixture.store.show(project, fixture.state()), EditorWindowStoring::ShowOutcome::shown);

    EXPECT_EQ(fixture.factory->made.size(), 1u);
    EXPECT_EQ(fixture.store.controller(project.id)->inputProtectionLeases, leases);
    EXPECT_EQ(fixture.holds(project.sourceVideoURL), 1);
    EXPECT_EQ(fixture.factory->made[0].window->actions,
        (std::vector<std::string> { "order front", "make key", "deminiaturize", "order front", "make key" }));
    EXPECT_EQ(fixture.warmUps, 2);
}

}
