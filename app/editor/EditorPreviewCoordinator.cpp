#include "app/editor/EditorPreviewCoordinator.h"

#include "app/editor/EditorTaskStore.h"
#include "app/editor/EditorViewModel.h"
#include "app/editor/PreviewStructureSignature.h"

#include <utility>

namespace kestrovane {

void EditorPreviewCoordinator::schedulePreviewRebuild(EditorViewModel& editor)
{
    PreviewStructureSignature signature(*editor.project);
    if (editor.previewStructureSignature == signature)
        return;

    auto& taskStore = editor.backgroundTaskStore();
    // Starting the slot's task stops the one it replaces, whose stop callback withdraws its timer.
    auto started = taskStore.start(EditorTaskStore::Slot::previewRebuild);
    m_pendingDebounce.reset();
    auto scheduled = editor.services().mainExecutor->postAfter(rebuildDebounceSeconds,
        [weakEditor = editor.weak_from_this(), token = started.token, stopToken = started.stopToken,
            signature = std::move(signature)] {
            auto editor = weakEditor.lock();
            if (!editor || stopToken.stop_requested())
                return;
            // A rebuild that ran meanwhile may already have installed this structure.
            if (editor->previewStructureSignature != signature)
                editor->previewCoordinator().rebuildPreviewItem(*editor, true, nullptr);
            editor->backgroundTaskStore().finish(token);
        });
    m_pendingDebounce.emplace(started.stopToken, CancelScheduled { scheduled });
}

void EditorPreviewCoordinator::rebuildPreviewItem(EditorViewModel& editor, bool preservePlayback,
    std::shared_ptr<const EditorSourceMediaProbe> sourceMedia)
{
    const auto& buildPreviewItem = editor.services().buildPreviewItem;
    if (!buildPreviewItem)
        return;

    auto started = editor.backgroundTaskStore().start(EditorTaskStore::Slot::previewRebuildInner);
    auto completion = [weakEditor = editor.weak_from_this(), token = started.token](
                          std::optional<PreviewStructureSignature> installed) {
        auto editor = weakEditor.lock();
        if (!editor)
            return;
        if (installed) {
            editor->previewStructureSignature = std::move(installed);
            ++editor->previewItemGeneration;
        }
        editor->backgroundTaskStore().finish(token);
    };
    buildPreviewItem(editor, PreviewItemBuild { .project = *editor.project, .preservePlayback = preservePlayback,
        .sourceMedia = std::move(sourceMedia), .stopToken = started.stopToken, .completion = std::move(completion) });
}

}
