#pragma once

#include "app/editor/core/EditorPendingEditRegistry.h"
#include "app/editor/core/EditorSnapshotUndoKey.h"
#include "app/editor/core/EditorUndoManager.h"
#include "app/model/project/Project.h"
#include "platform/signal/PublishedProperty.h"
#include "platform/uuid/Uuid.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace kestrovane {

class EditorTaskStore;
class MainExecutor;

// What every concern of an editor shares, and all that a component is given of its editor: the project
// being edited and its publishing, undo, the session's identity, the main executor and the background
// tasks. The editor model is the one implementation; a component that needs another component asks
// through a narrow interface of its own, never through this one. Main thread only.
class EditorCore {
public:
    using UndoOperation = std::function<void()>;

    EditorCore(const EditorCore&) = delete;
    EditorCore& operator=(const EditorCore&) = delete;

    // Announced before every change of a published property of the editor or of one of its components.
    Signal<>& objectWillChange() { return m_objectWillChange; }
    const Signal<>& objectWillChange() const { return m_objectWillChange; }

protected:
    // Declared before every published property, since each of them announces through it.
    Signal<> m_objectWillChange;

public:
    PublishedProperty<Project> project;
    // One assignment of the project, so its change observer runs once for the whole change.
    void updateProject(const std::function<void(Project&)>& change);
    // Dates the project's last change now, on the main executor's wall clock.
    void stampUpdatedAt();

    // The session: the queue its saves join, the editor session, and whether it reads the saved
    // preferences and writes changed defaults back.
    const Uuid projectSaveQueueID;
    const Uuid editorSessionID;
    const bool usesSavedPreferences;

    MainExecutor& mainExecutor() const { return *m_mainExecutor; }
    // The editor's background tasks, at most one per slot; closing the editor cancels them all.
    virtual EditorTaskStore& backgroundTaskStore() const = 0;

    // The edits under way that undo, saving, exports, closing and commands commit first.
    EditorPendingEditRegistry& pendingEditRegistry() { return m_pendingEditRegistry; }
    // Registers a part's kind of pending edit with operations that hold the part weakly: the registry
    // may outlive it inside a window's teardown, and a part that is gone has nothing pending and nothing
    // to commit. Without `blocks` the edit never blocks; `commit` answers whether the edit is settled.
    template<typename Part>
    void registerPendingEdit(EditorPendingEditRegistry::Kind kind, Part& part, std::type_identity_t<std::function<bool(Part&)>> hasPending,
        std::type_identity_t<std::function<bool(Part&)>> blocks, std::type_identity_t<std::function<bool(Part&)>> commit)
    {
        const std::weak_ptr<Part> weakPart = weakReference(part);
        m_pendingEditRegistry.registerKind(kind, {
            .hasPending = [weakPart, hasPending = std::move(hasPending)] {
                auto part = weakPart.lock();
                return part && hasPending(*part);
            },
            .blocks = [weakPart, blocks = std::move(blocks)](EditorPendingEditRegistry::Reason) {
                auto part = weakPart.lock();
                return part && blocks && blocks(*part);
            },
            .commit = [weakPart, commit = std::move(commit)](EditorPendingEditRegistry::Reason) {
                auto part = weakPart.lock();
                return !part || commit(*part);
            },
        });
    }
    // Commits every pending edit for the reason; throws when one cannot be committed:
    // CaptionOutputError::unfinishedCaptionEdit for an unfinished caption edit before an export,
    // TranscriptError::invalidRecognition for one before a save, EditorPendingEditError otherwise.
    void requirePendingEdits(EditorPendingEditRegistry::Reason);

    // Undo. The editor's history; every undoable edit files its step there through the editor.
    EditorUndoManager& undoManager() { return m_undoManager; }
    const EditorUndoManager& undoManager() const { return m_undoManager; }
    // A step files its undo and its redo operation under the name; each renews the other when it runs,
    // and neither runs once the editor is gone.
    virtual void registerUndoRedo(const std::string& actionName, UndoOperation undo, UndoOperation redo) = 0;
    // Applies the change inside its group's burst, which files one step for all changes of the group
    // that follow each other closely; while an undo or redo applies a snapshot, only the change.
    virtual void recordSnapshotUndo(EditorSnapshotUndoKey, const std::string& actionName, const std::function<void()>& change) = 0;
    // Files every pending group now, each as a step of its own; the second only when one is pending.
    virtual void flushPendingEditorSnapshotUndos() = 0;
    virtual void flushPendingEditorSnapshotUndosClosingGroup() = 0;
    // Files the user's pending edits as steps of their own: typed caption text, then the coalesced groups.
    virtual void filePendingEditsBeforeStep() = 0;
    // Runs the body as one undo step and answers its result; the user's pending edits are filed first,
    // below it.
    template<typename Body>
    auto performDiscreteUndoStep(Body&& body) -> std::invoke_result_t<Body&>
    {
        filePendingEditsBeforeStep();
        return m_undoManager.performDiscreteStep(std::forward<Body>(body));
    }

    // What a task that outlives its call holds to learn whether the editor is still there.
    virtual std::weak_ptr<void> lifetime() = 0;
    // A reference to a part of the editor that keeps the editor alive while it is held.
    template<typename Part>
    std::shared_ptr<Part> strongReference(Part& part)
    {
        return std::shared_ptr<Part>(lifetime().lock(), &part);
    }
    // A weak reference to a part of the editor, alive exactly as long as the editor.
    template<typename Part>
    std::weak_ptr<Part> weakReference(Part& part)
    {
        return strongReference(part);
    }

protected:
    // Without an editor session identifier the project's own identifier is used.
    EditorCore(Project, Uuid projectSaveQueueID, std::optional<Uuid> editorSessionID, bool usesSavedPreferences,
        MainExecutor*);
    ~EditorCore() = default;

private:
    MainExecutor* m_mainExecutor;
    EditorUndoManager m_undoManager;
    EditorPendingEditRegistry m_pendingEditRegistry;
};

}
