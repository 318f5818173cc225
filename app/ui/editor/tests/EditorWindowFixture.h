#pragma once

#include "app/editor/EditorViewModelServices.h"
#include "app/editor/windows/EditorWindowStore.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "app/recovery/recordings/RecordingRescueStore.h"
#include "app/recovery/rescue/RecordingRecoveryOwnershipLedger.h"
#include "app/shell/windows/QtWindowSystem.h"
#include "app/state/tests/AppStateTestSupport.h"
#include "app/ui/editor/EditorWindow.h"
#include "app/ui/editor/commands/EditorWindowCommandRegistry.h"
#include "app/ui/editor/QtEditorWindowFactory.h"
#include "platform/defaults/UserDefaults.h"
#include "tests/support/TemporaryDirectory.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::test {

inline bool processEventsUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The real store with the real factory on a private X server, editor models from the editor's test
// surroundings, and the real output-path registry and recovery ledger.
struct WindowFixture : EditorSurroundings {
    TemporaryDirectory folder;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(folder / "defaults.json");
    RecordingRecoveryOwnershipLedger ledger { folder / "RecordingRecoveryOwnership.json", defaults, nullptr };
    std::shared_ptr<QtWindowSystem> windows;
    EditorWindowStore store { std::make_shared<RecordingRescueStore>(ledger) };
    std::optional<AppStateFixture> surroundings;

    // With `attachMenuBar`, each window shows a menu bar of its own, as where the desktop has no
    // global menu.
    void start(std::function<void(QMenuBar&)> attachMenuBar = {})
    {
        windows = std::make_shared<QtWindowSystem>();
        surroundings.emplace();
        store.setWindowing(windows, std::make_shared<QtEditorWindowFactory>(QtEditorWindowFactory::Bindings {
                                        .windowOf = [this](QWidget& widget) { return windows->window(widget); },
                                        .attachMenuBar = std::move(attachMenuBar),
                                    }));
        store.setCommandRequests({
            .requestClose = [](AppWindow& window) {
                QWidget* widget = QtWindowSystem::widget(window);
                return widget && EditorWindowCommandRegistry::shared().requestClose(*widget);
            },
            .requestApplicationTerminationReview = [](const std::vector<std::shared_ptr<AppWindow>>& windows) {
                std::vector<QWidget*> widgets;
                for (const auto& window : windows)
                    widgets.push_back(QtWindowSystem::widget(*window));
                return EditorWindowCommandRegistry::shared().requestApplicationTerminationReview(widgets);
            },
        });
        store.setMakeEditorModel([this](Project project, const Uuid& queue, const Uuid& session, bool corners, bool bootstrap, bool saved,
            EditorWindowStore::PresentEditorError presentError) {
            auto editorServices = services();
            editorServices.windowStore = &store;
            editorServices.presentError = std::move(presentError);
            return EditorViewModel::make(std::move(project), queue, session, corners, bootstrap, saved, editorServices);
        });
    }

    ~WindowFixture()
    {
        for (const auto& sessionID : store.registeredSessionIDs())
            store.closeEditor(sessionID);
        // The windows, and the models their views own, go before the executor the models post to.
        processEventsUntil([] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const auto widgets = QApplication::topLevelWidgets();
            return std::none_of(widgets.begin(), widgets.end(), [](QWidget* widget) { return dynamic_cast<EditorWindow*>(widget); });
        });
    }

    ProjectDocument document(MediaKind kind, const std::string& name)
    {
        Project project = makeProject(*preferences.defaults);
        project.mediaKind = kind;
        project.name = name;
        project.sourceVideoURL = Url::fileUrl(folder.write(name + ".mov", "movie").string());
        return ProjectDocument::forSaving(std::move(project), EditorStateSnapshot {});
    }

    std::optional<Uuid> open(const ProjectDocument& document, const std::string& packageName)
    {
        std::filesystem::create_directories(folder / packageName);
        const Url fileURL = Url::fileUrl((folder / packageName).string());
        const auto request = EditorWindowStore::matchingRequest(document.project, fileURL);
        if (!store.prepareRetiredEditorsForReopen(request))
            return std::nullopt;
        if (auto existing = store.existingController(request)) {
            if (existing->window) {
                if (existing->window->isMiniaturized())
                    existing->window->deminiaturize();
                existing->window->orderFrontRegardless();
                existing->window->makeKey();
            }
            return existing->sessionID;
        }
        return store.openEditor(document, fileURL, request, *surroundings->state);
    }

    static EditorWindow* window(const Uuid& sessionID)
    {
        for (auto* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QString::fromStdString(EditorWindowStore::windowIdentifier(sessionID)))
                return dynamic_cast<EditorWindow*>(widget);
        }
        return nullptr;
    }
};

}
