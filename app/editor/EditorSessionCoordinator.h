#pragma once

#include <functional>
#include <memory>
#include <optional>

namespace kestrovane {

class EditorTaskStore;
class EditorViewModel;
class PreviewPlayer;
struct Project;

// Binds an editor to its media for the life of its window: it starts loading the screenshot or the
// first preview of a video, and at the end lets go of the player's items and stops the editor's
// background tasks. Holds the editor weakly: the editor owns it. Main thread only.
class EditorSessionCoordinator {
public:
    // The loading work of the playback backend, run with the bound editor.
    struct Bootstraps {
        // Loads the screenshot into the editor's source image and fills its background suggestions.
        std::function<void(EditorViewModel&)> screenshot;
        // Probes the video's source media, builds the first preview item and makes the player ready.
        std::function<void(EditorViewModel&, const Project&)> initialVideoPreview;
    };

    explicit EditorSessionCoordinator(Bootstraps);
    EditorSessionCoordinator(const EditorSessionCoordinator&) = delete;
    EditorSessionCoordinator& operator=(const EditorSessionCoordinator&) = delete;

    // Binds the editor and records when its session started (continuous seconds).
    void attach(std::weak_ptr<EditorViewModel>, double startTime);
    std::shared_ptr<EditorViewModel> editor() const { return m_editor.lock(); }
    std::optional<double> startTime() const { return m_startTime; }

    // Each does nothing once the editor is gone or when the backend offers no such loading.
    void bootstrapScreenshot();
    void bootstrapInitialVideoPreview(const Project&);

    // Empties the player (when there is one), cancels every task of the store and unbinds the editor.
    void tearDown(PreviewPlayer*, EditorTaskStore&);

private:
    Bootstraps m_bootstraps;
    std::weak_ptr<EditorViewModel> m_editor;
    std::optional<double> m_startTime;
};

}
