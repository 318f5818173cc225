#pragma once

#include "app/editor/preview/PreviewRefreshKind.h"
#include "app/editor/preview/PreviewStructureSignature.h"
#include "platform/fs/Url.h"
#include "platform/time/Iso8601.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>

namespace kestrovane {

struct EditorSourceMediaProbe;
class EditorViewModel;
class PreviewPlayerItem;

// Keeps an editor's preview item in step with its clips. The editor owns it and hands itself to each
// call; the work it starts holds the editor weakly across every wait (a closed editor is not kept alive
// by its own rebuild or retry) and lives in the editor's task store, one task per slot, so a newer
// request or the editor's teardown cancels it. Main thread only.
class EditorPreviewCoordinator {
public:
    // How long the clips must stay unchanged before a scheduled rebuild runs.
    static constexpr double rebuildDebounceSeconds = 0.15;
    // How long a source that has no video track yet is probed again, on the wall clock.
    static constexpr double assetRetryBudgetSeconds = 300;
    // Items of one source that fail in a row before the retrying gives up.
    static constexpr int failuresBeforeGivingUp = 3;

    EditorPreviewCoordinator() = default;
    EditorPreviewCoordinator(const EditorPreviewCoordinator&) = delete;
    EditorPreviewCoordinator& operator=(const EditorPreviewCoordinator&) = delete;

    // The live preview edits under way; inspector controls and canvas gestures add and remove theirs.
    // The preview only asks whether it is empty.
    std::set<PreviewRefreshKind> activePreviewInteractions;

    // Rebuilds, preserving playback, once the clips have stayed unchanged for the debounce time; each
    // call restarts the wait. Nothing happens while the preview item already has the project's
    // structure.
    void schedulePreviewRebuild(EditorViewModel&);
    // Builds a new preview item from the current clips now, replacing a build in flight, and installs
    // it at the playhead; with preservePlayback running playback goes on. A probe of the project's
    // source that the caller holds is used instead of probing again. An editor without a player
    // builds nothing.
    void rebuildPreviewItem(EditorViewModel&, bool preservePlayback, std::optional<EditorSourceMediaProbe> sourceMedia);
    // Probes the source again and again (every second, then every five) until it has a video track,
    // then rebuilds from that probe; gives up after the budget, and at once once items of the same
    // source have failed failuresBeforeGivingUp times in a row.
    void scheduleAssetRetry(EditorViewModel&);
    // An item of the source became ready: its failures no longer count.
    void noteItemReady();
    // The source movie failed to open or to play: the editor says why where its preview would be,
    // until an item of it becomes ready. Failures that name no reason of the file (a stopped build)
    // leave the preview waiting.
    static void showSourceFailure(EditorViewModel&, const std::exception_ptr&);

    // A built item becomes the one the player shows: the preview host is ready, the item's structure is
    // the one in the player, the generation goes up and the render revision starts again from 0.
    void installPreviewItem(EditorViewModel&, std::shared_ptr<PreviewPlayerItem>, PreviewStructureSignature);
    // The preview item the player shows, and its structure; none before the first.
    const std::shared_ptr<PreviewPlayerItem>& playerItem() const { return m_playerItem; }
    const std::optional<PreviewStructureSignature>& previewStructureSignature() const { return m_previewStructureSignature; }
    // Raised each time a built item is installed.
    std::int64_t previewItemGeneration() const { return m_previewItemGeneration; }
    // Raised by every change the installed item's pictures show without a rebuild (crop, look, zoom),
    // so that a view's cached plan of them goes stale.
    std::int64_t previewRenderRevision() const { return m_previewRenderRevision; }
    void invalidatePreviewRender() { ++m_previewRenderRevision; }

private:
    // The items of one source that failed or could not be built in a row, and since when.
    struct FailureRun {
        Url source;
        int failures = 0;
        Iso8601::Instant since;
    };
    std::optional<FailureRun> m_failures;
    std::shared_ptr<PreviewPlayerItem> m_playerItem;
    std::optional<PreviewStructureSignature> m_previewStructureSignature;
    std::int64_t m_previewItemGeneration = 0;
    std::int64_t m_previewRenderRevision = 0;
};

}
