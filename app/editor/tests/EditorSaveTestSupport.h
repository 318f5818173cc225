#pragma once

#include "app/editor/windows/EditorWindowStore.h"
#include "app/editor/saving/EditorSaving.h"
#include "app/editor/tests/ScriptedPanel.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "app/recovery/recordings/TemporaryRecordingStore.h"
#include "app/storage/durable/DurableTemporaryJournal.h"
#include "app/storage/tests/ProjectBundleTestSupport.h"
#include "app/storage/tests/RecoveryStorageFixture.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/error/Error.h"
#include "tests/support/FolderRecordingRescue.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace kestrovane::test {

// What an editor needs to save for real, for any surroundings: a ready recovery lease and journal, and
// a recording rescue on a plain folder. The package writer runs as the surroundings' background work,
// so a save stays in progress until the test runs that.
struct SaveEnvironment : JournalFixture {
    std::unique_ptr<DurableTemporaryJournal> journalObject = journal();
    UserDefaults recoveryDefaults { folder / "recovery-defaults.json" };
    std::shared_ptr<FolderRecordingRescue> rescue = std::make_shared<FolderRecordingRescue>(folder / "rescue");

    // Points an editor's saves at this environment.
    void addTo(EditorViewModel::Services& services)
    {
        services.projectSaveEnvironment.sharedRecoveryProcessLease = &lease;
        services.projectSaveEnvironment.recoveryDefaults = &recoveryDefaults;
        services.projectSaveEnvironment.durableTemporaryJournal = journalObject.get();
        services.projectSaveEnvironment.onMainThread = [](const std::function<void()>& call) { call(); };
        services.recordingRescue = rescue;
    }

    // Has the editor save an independent copy into a package of its own, silently; the save is in
    // progress once this returns.
    void startSave(EditorViewModel& editor)
    {
        const auto before = editor.saving().projectSaveActivityCount();
        editor.saving().enqueueSave(fileURL(folder / "Running.kestrovane"), ProjectBundleSaveIntent::independentCopy, false);
        EXPECT_EQ(editor.saving().projectSaveActivityCount(), before + 1) << "the save was refused";
    }

    // Turns the main executor and runs the background work, the package writer's among it, until none
    // is left.
    static void settle(EditorSurroundings& surroundings)
    {
        for (;;) {
            surroundings.executor.runUntilIdle();
            if (surroundings.backgroundWork.empty())
                return;
            surroundings.runBackgroundWork();
        }
    }
};

// Editors that save for real in surroundings of their own, with a window store of their own, and an
// alert, recent projects and diagnostics that record what reached them.
struct SavingSurroundings : SaveEnvironment {
    EditorSurroundings surroundings;
    EditorWindowStore windowStore { rescue };
    std::filesystem::path projects = folder / "projects";
    std::filesystem::path sources = folder / "sources";

    // In the order they happened: "alert: <message>", "failure: <message>", "completion: true|false",
    // and "diagnostics: <operation>".
    std::vector<std::string> events;
    std::vector<Url> recentProjects;
    std::vector<Uuid> openedSessions;
    // The save panel editors opened from now on ask with.
    std::shared_ptr<ProjectSavePanel> savePanel;

    SavingSurroundings()
    {
        std::filesystem::create_directories(projects);
        std::filesystem::create_directories(sources);
    }

    // The protections windows kept are process-wide and name files by identity: left behind, they
    // would refuse a later test's file that happens to reuse an inode.
    ~SavingSurroundings()
    {
        for (const auto& sessionID : openedSessions) {
            if (auto window = windowStore.removeController(sessionID))
                EditorWindowStore::releaseInputProtectionLeases(window->inputProtectionLeases);
        }
    }

    EditorViewModel::Services services()
    {
        auto services = surroundings.services();
        addTo(services);
        services.windowStore = &windowStore;
        services.savePanel = savePanel;
        services.presentError = [this](const std::string& message) { events.push_back("alert: " + message); };
        services.noteRecentProject = [this](const Url& url) { recentProjects.insert(recentProjects.begin(), url); };
        services.reportProjectFailure = [this](HandledDiagnostics::ProjectOperation operation, const std::exception_ptr&) {
            events.push_back("diagnostics: " + std::string(rawValue(operation)));
        };
        return services;
    }

    std::shared_ptr<EditorViewModel> open(Project project, Uuid queueID = Uuid::random())
    {
        const auto source = project.sourceVideoURL;
        auto editor = EditorViewModel::make(std::move(project), queueID, std::nullopt, false, false, true, services());
        // As the window store records every window it shows.
        windowStore.registerController(editor->editorSessionID, { .projectSaveQueueID = queueID, .sourceOwnership = { source, {} } });
        openedSessions.push_back(editor->editorSessionID);
        surroundings.executor.runUntilIdle();
        return editor;
    }

    // A video project of a file written among the sources.
    Project videoProject(const std::string& relative = "take/clip.mov")
    {
        return Project(fileURL(source(relative, "video")), 3, *surroundings.preferences.defaults);
    }

    // A recording that no package holds yet, in the temporary recordings folder.
    std::filesystem::path temporaryRecording(const std::string& name = "Recording_1.mov")
    {
        auto folder = TemporaryRecordingStore().recordingsDirectoryURL(false);
        std::filesystem::create_directories(folder);
        std::ofstream(folder / name, std::ios::binary) << "recording";
        return folder / name;
    }

    std::filesystem::path source(const std::string& relative, std::string_view bytes = "media") const
    {
        auto path = sources / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    Url package(const std::string& name = "Demo.kestrovane") const { return fileURL(projects / name); }

    // Callbacks that write into the event list.
    EditorSaving::SaveCompletion completion()
    {
        return [this](bool saved) { events.push_back(std::string("completion: ") + (saved ? "true" : "false")); };
    }
    EditorSaving::SaveFailure failure()
    {
        return [this](const std::exception_ptr& error) {
            try {
                std::rethrow_exception(error);
            } catch (const Error& typed) {
                events.push_back("failure: " + typed.message());
            }
        };
    }

    // Turns the main executor and runs the package writer until no work is left.
    void settle() { SaveEnvironment::settle(surroundings); }
};

}
