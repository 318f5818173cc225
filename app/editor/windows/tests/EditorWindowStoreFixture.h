#pragma once

#include "app/editor/EditorViewModelServices.h"
#include "app/editor/windows/EditorWindowStore.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "app/editor/tests/RecordingExporters.h"
#include "app/recovery/rescue/RecordingRecoveryOwnershipLedger.h"
#include "app/recovery/recordings/RecordingRescueStore.h"
#include "app/recovery/recordings/TemporaryRecordingOwnershipRegistry.h"
#include "app/state/tests/AppStateTestSupport.h"
#include "app/state/windows/tests/ScriptedWindowSystem.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/fs/PathResolution.h"
#include "platform/log/Log.h"
#include "tests/support/TemporaryDirectory.h"

#include <algorithm>
#include <filesystem>
#include <iterator>

namespace kestrovane::test {

// Makes scripted windows as the real factory makes toolkit ones: the window owns the model, and its
// root view registers the model with the store once the window is up, on the executor's next turn.
class RecordingFactory final : public EditorWindowFactory {
public:
    RecordingFactory(ScriptedWindowSystem& system, MainExecutor& executor) : m_system(system), m_executor(executor) { }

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
        m_executor.post([&store = request.store, model = std::weak_ptr(request.model), sessionID = request.sessionID] {
            store.registerEditorViewModel(model.lock(), sessionID);
        });
        window->closeRequest = [delegate] {
            if (!delegate.shouldClose())
                return false;
            delegate.willClose();
            return true;
        };
        made.push_back({ std::move(request), std::move(delegate), window });
        return window;
    }

    // The window closes as the toolkit closes it once its editor agreed, telling its delegate.
    void close(std::size_t index)
    {
        made[index].window->closeRequest = nullptr;
        made[index].window->close();
        made[index].delegate.willClose();
    }

    // The user's close: the window closes only when the store lets it.
    bool requestClose(std::size_t index)
    {
        made[index].window->close();
        return made[index].window->closed;
    }

private:
    ScriptedWindowSystem& m_system;
    MainExecutor& m_executor;
};

struct WindowStoreFixture : EditorSurroundings {
    TemporaryDirectory folder;
    std::filesystem::path recordings = folder / "Recordings";
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(folder / "defaults.json");
    RecordingRecoveryOwnershipLedger ledger { folder / "RecordingRecoveryOwnership.json", defaults, nullptr };
    std::shared_ptr<ScriptedWindowSystem> windows = std::make_shared<ScriptedWindowSystem>();
    std::shared_ptr<RecordingFactory> factory = std::make_shared<RecordingFactory>(*windows, executor);
    EditorWindowStore store { std::make_shared<RecordingRescueStore>(ledger) };
    // The state the show operations hand through to the editor view.
    AppStateFixture surroundings;
    ExporterFactory<RecordingVideoExporter> videoExporters;
    int warmUps = 0;

    WindowStoreFixture()
    {
        std::filesystem::create_directories(recordings);
        windows->displays = { DisplayScreen { 1, { 0, 0, 1600, 1000 }, { 0, 40, 1600, 960 }, 1 } };
        store.setWindowing(windows, factory);
        store.setWarmUpEditorMasterAssets([this] { ++warmUps; });
        store.setTemporaryRecordingTest([this](const std::filesystem::path& path) { return isSameOrDescendant(path.string(), symlinkResolvedFilePath(recordings.string())) && path != symlinkResolvedFilePath(recordings.string()); });
        store.setMakeEditorModel([this](Project project, const Uuid& queue, const Uuid& session, bool corners, bool bootstrap, bool saved,
            EditorWindowStore::PresentEditorError presentError) {
            auto editorServices = services();
            editorServices.windowStore = &store;
            editorServices.presentError = std::move(presentError);
            editorServices.makeVideoExporter = videoExporters.make();
            return EditorViewModel::make(std::move(project), queue, session, corners, bootstrap, saved, editorServices);
        });
    }

    ~WindowStoreFixture()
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
        auto opened = store.openEditor(document, fileURL, request, state());
        executor.runUntilIdle();
        return opened;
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

inline std::vector<LogRecord> storeLines(const std::vector<LogRecord>& lines)
{
    std::vector<LogRecord> found;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(found), [](const auto& line) { return line.category == "EditorWindowStore"; });
    return found;
}

}
