#pragma once

#include "app/editor/PreviewRefreshKind.h"
#include "platform/exec/MainExecutor.h"

#include <memory>
#include <optional>
#include <set>
#include <stop_token>

namespace kestrovane {

struct EditorSourceMediaProbe;
class EditorViewModel;

// Keeps an editor's preview item in step with its clips. The editor owns it and hands itself to each
// call; the work it starts holds the editor weakly and lives in the editor's task store, one task per
// slot, so a newer request or the editor's teardown cancels it. Main thread only.
class EditorPreviewCoordinator {
public:
    // How long the clips must stay unchanged before a scheduled rebuild runs.
    static constexpr double rebuildDebounceSeconds = 0.15;

    EditorPreviewCoordinator() = default;
    EditorPreviewCoordinator(const EditorPreviewCoordinator&) = delete;
    EditorPreviewCoordinator& operator=(const EditorPreviewCoordinator&) = delete;

    // The live preview edits under way; inspector controls and canvas gestures add and remove theirs.
    std::set<PreviewRefreshKind> activePreviewInteractions;

    // Rebuilds, preserving playback, once the clips have stayed unchanged for the debounce time; each
    // call restarts the wait. Nothing happens while the preview item already has the project's
    // structure.
    void schedulePreviewRebuild(EditorViewModel&);
    // Starts building a new preview item from the current clips now, replacing a build in flight; with
    // preservePlayback the new item keeps the playhead and running playback. An editor without a
    // playback backend builds nothing.
    void rebuildPreviewItem(EditorViewModel&, bool preservePlayback, std::shared_ptr<const EditorSourceMediaProbe> sourceMedia);

private:
    struct CancelScheduled {
        MainExecutor::Scheduled scheduled;
        void operator()() const { scheduled.cancel(); }
    };

    // Ties the pending debounce to its task-store slot: replacing or cancelling the slot's task
    // withdraws the timer at once.
    std::optional<std::stop_callback<CancelScheduled>> m_pendingDebounce;
};

}
